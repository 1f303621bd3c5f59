#pragma once

#include <cstdint>
#include <string_view>

namespace wakegen {

class GltfStream;

// The frame of a binary glTF file: a 12-byte header, then the JSON chunk and the BIN chunk,
// each behind an 8-byte chunk header and padded to 4 bytes (JSON with spaces, BIN with zeros).
struct GlbLayout {
  std::uint32_t JsonChunkLength = 0;  // the JSON's bytes with their padding
  std::uint32_t BinChunkLength = 0;   // 0: the file has no BIN chunk
  std::uint32_t FileLength = 0;
};

// The layout for `jsonBytes` of JSON and `binBytes` of binary data (none: no BIN chunk).
// Fails the run as too large when the file would pass the format's 4 GB limit.
GlbLayout LayoutGlb(std::uint64_t jsonBytes, std::uint64_t binBytes);

// Fails the run as too large when a .glb of at least `leastJsonBytes` of JSON and
// `leastBinBytes` of binary data would pass the format's 4 GB limit.
void CheckGlbCanHold(std::uint64_t leastJsonBytes, std::uint64_t leastBinBytes);

// The 12-byte file header and the JSON chunk's header.
void WriteGlbStart(GltfStream& out, const GlbLayout& layout);
// Pads the JSON and writes the BIN chunk's header (when there is a BIN chunk).
void WriteGlbBinStart(GltfStream& out, const GlbLayout& layout);
// Pads the binary data to the chunk's length.
void WriteGlbEnd(GltfStream& out);

// The frame of a .gltf file: the JSON text, whose one buffer is embedded as a data URI. The
// JSON ends with the "uri" member's name and kDataUriStart (inside the buffer's entry), then
// come the binary data's base64 text and kDataUriEnd.
inline constexpr std::string_view kDataUriStart = "\"data:application/octet-stream;base64,";
inline constexpr std::string_view kDataUriEnd = "\"}]}\n";
// The length of a .gltf file with `jsonBytes` of JSON (up to its data URI's start) and
// `binBytes` of binary data (none: no buffer, and nothing after the JSON).
constexpr std::uint64_t LayoutGltf(std::uint64_t jsonBytes, std::uint64_t binBytes) {
  return binBytes == 0 ? jsonBytes : jsonBytes + (binBytes + 2) / 3 * 4 + kDataUriEnd.size();
}

// `bytes` rounded up to a whole number of 4-byte words.
constexpr std::uint64_t PaddedTo4(std::uint64_t bytes) { return (bytes + 3) / 4 * 4; }

}  // namespace wakegen
