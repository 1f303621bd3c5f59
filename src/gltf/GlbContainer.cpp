/*
 * Works out the lengths a .glb states in its headers and writes the headers and padding around the
 * content. The caller puts the content to the same stream between the calls: WriteGlbStart, the
 * JSON, WriteGlbBinStart, the binary data, WriteGlbEnd. LayoutGlb has to come first, since the
 * header gives the total length before any content is written.
 */
#include "gltf/GlbContainer.h"

#include <limits>
#include <string>

#include "gltf/GltfStream.h"
#include "output/RunError.h"

namespace wakegen {

namespace {

constexpr std::uint32_t kMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t kHeaderBytes = 12;
constexpr std::uint64_t kChunkHeaderBytes = 8;

// The file's length with its headers and padding.
std::uint64_t FileLength(std::uint64_t json, std::uint64_t bin) {
  // Without binary data even the BIN chunk's header is left out: 5 bytes of JSON pad to 8 and make
  // 12 + 8 + 8 = 28; 3 binary bytes, padded to 4, add 8 + 4 for 40.
  return kHeaderBytes + kChunkHeaderBytes + json + (bin == 0 ? 0 : kChunkHeaderBytes + bin);
}

// Fails the run where a file of `file` bytes (`least`: at least) passes the format's limit.
void CheckFileLength(std::uint64_t file, bool least) {
  if (file > std::numeric_limits<std::uint32_t>::max()) {
    const SizeTexts sizes =
        SizesThatDiffer(static_cast<double>(file), std::numeric_limits<std::uint32_t>::max());
    throw RunError(ErrorKind::TooLarge, std::string("the .glb would take ") +
                                            (least ? "at least " : "") + sizes.First +
                                            ", more than the " + sizes.Second + " a .glb can hold");
  }
}

}  // namespace

GlbLayout LayoutGlb(std::uint64_t jsonBytes, std::uint64_t binBytes) {
  const std::uint64_t json = PaddedTo4(jsonBytes);
  const std::uint64_t bin = PaddedTo4(binBytes);
  const std::uint64_t file = FileLength(json, bin);
  CheckFileLength(file, false);
  // Narrowing loses nothing: both chunk lengths are part of the total just checked against 32
  // bits.
  return {static_cast<std::uint32_t>(json), static_cast<std::uint32_t>(bin),
          static_cast<std::uint32_t>(file)};
}

void CheckGlbCanHold(std::uint64_t leastJsonBytes, std::uint64_t leastBinBytes) {
  CheckFileLength(FileLength(PaddedTo4(leastJsonBytes), PaddedTo4(leastBinBytes)), true);
}

void WriteGlbStart(GltfStream& out, const GlbLayout& layout) {
  out.PutU32(kMagic);
  out.PutU32(kVersion);
  out.PutU32(layout.FileLength);
  out.PutU32(layout.JsonChunkLength);
  out.PutU32(kJsonChunk);
}

void WriteGlbBinStart(GltfStream& out, const GlbLayout& layout) {
  // Needed without a BIN chunk too, as the lengths already written count this padding.
  out.PadTo4(' ');
  if (layout.BinChunkLength != 0) {
    out.PutU32(layout.BinChunkLength);
    out.PutU32(kBinChunk);
  }
}

void WriteGlbEnd(GltfStream& out) { out.PadTo4('\0'); }

}  // namespace wakegen
