#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace wakegen {

class TextStream;

// Where the bytes of a glTF document go, in blocks: counted only (to learn a chunk's length
// before writing it), written as they are, or written as base64 text (the buffer of a .gltf).
class GltfOutput {
 public:
  enum class Mode { Count, Raw, Base64 };
  // `out` may be null in Count mode.
  GltfOutput(TextStream* out, Mode mode) : out_(out), mode_(mode) {}
  GltfOutput(const GltfOutput&) = delete;
  GltfOutput& operator=(const GltfOutput&) = delete;

  template <std::size_t N>
  void Put(const char (&text)[N]) {
    Put(std::string_view(text, N - 1));
  }
  void Put(std::string_view bytes) {
    size_ += bytes.size();
    if (mode_ == Mode::Count) {
      return;
    }
    while (!bytes.empty()) {
      const std::size_t part = std::min(bytes.size(), kBlockSize - used_);
      std::memcpy(block_.data() + used_, bytes.data(), part);
      used_ += part;
      bytes.remove_prefix(part);
      if (used_ == kBlockSize) {
        Flush();
      }
    }
  }
  // A JSON number: integers in plain decimal, floats in the shortest form that reads back as
  // the same float (so that the JSON and the binary data agree).
  template <std::integral Number>
  void PutNumber(Number number) {
    char text[24];
    Put(std::string_view(
        text, static_cast<std::size_t>(std::to_chars(text, text + 24, number).ptr - text)));
  }
  void PutNumber(float number);

  // Little-endian binary values.
  void PutU16(std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    Put(std::string_view(bytes, 2));
  }
  void PutU32(std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    Put(std::string_view(bytes, 4));
  }
  void PutF32(float value) { PutU32(std::bit_cast<std::uint32_t>(value)); }
  // Puts `fill` until the bytes put so far are a whole number of 4-byte words.
  void PadTo4(char fill);

  // Bytes put so far.
  std::uint64_t Size() const { return size_; }
  // Sends what is buffered on; in Base64 mode also the last group with its '=' padding.
  void Finish();

 private:
  static constexpr std::size_t kBlockSize = std::size_t{48} << 10;  // a multiple of 3
  void Flush();

  TextStream* out_;
  Mode mode_;
  std::uint64_t size_ = 0;
  std::size_t used_ = 0;
  std::array<char, kBlockSize> block_;
};

}  // namespace wakegen
