#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "output/CountingSink.h"
#include "output/Decimal.h"
#include "output/StandardCompat.h"

namespace wakegen {

class TextStream;

// Little-endian binary values gathered into N bytes, to be put with one copy.
template <std::size_t N>
class PackedBytes {
 public:
  void U16(std::uint16_t value) {
    Byte(value & 0xFF);
    Byte(value >> 8);
  }
  void U32(std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
      // The value's own bytes are in the order the document keeps: copied whole.
      std::memcpy(bytes_ + used_, &value, sizeof value);
      used_ += sizeof value;
    } else {
      for (unsigned shift = 0; shift < 32; shift += 8) {
        Byte((value >> shift) & 0xFF);
      }
    }
  }
  void F32(float value) { U32(compat::bit_cast<std::uint32_t>(value)); }
  const char (&Bytes() const)[N] { return bytes_; }

 private:
  void Byte(unsigned value) { bytes_[used_++] = static_cast<char>(value); }
  char bytes_[N] = {};
  std::size_t used_ = 0;
};

// The bytes of a glTF document (JSON text and binary values) gathered into blocks, which go
// to a text stream as they are or as base64 text (the buffer of a .gltf), or to memory (a piece
// of a document made beside the one being written); or only counted into a CountingSink, without
// being copied anywhere, to learn a part's length before writing it.
class GltfStream {
 public:
  enum class Encoding { Raw, Base64 };
  GltfStream(TextStream& out, Encoding encoding);
  explicit GltfStream(std::string& memory);
  explicit GltfStream(CountingSink& counter);
  GltfStream(const GltfStream&) = delete;
  GltfStream& operator=(const GltfStream&) = delete;

  template <std::size_t N>
  void Put(const char (&text)[N]) {
    if (counter_ != nullptr) {
      size_ += N - 1;
    } else if (used_ + N - 1 <= kBlockSize) {
      std::memcpy(block_.get() + used_, text, N - 1);
      Advance(N - 1);
    } else {
      Put(std::string_view(text, N - 1));
    }
  }
  // A few bytes whose count is known when compiling: copied without a call.
  template <std::size_t N>
  void PutFixed(const char (&bytes)[N]) {
    if (counter_ == nullptr && used_ + N <= kBlockSize) {
      std::memcpy(block_.get() + used_, bytes, N);
      Advance(N);
      return;
    }
    Put(std::string_view(bytes, N));
  }
  // The first `count` of a few gathered bytes: copied in whole chunks, without a call, where
  // the block has room for the whole array (what follows the count is written over later).
  template <std::size_t N>
  void PutGathered(const std::array<char, N>& bytes, std::size_t count) {
    static_assert(N % kGatheredChunk == 0);
    if (counter_ == nullptr && used_ + N <= kBlockSize) {
      for (std::size_t at = 0; at < count; at += kGatheredChunk) {
        std::memcpy(block_.get() + used_ + at, bytes.data() + at, kGatheredChunk);
      }
      Advance(count);
      return;
    }
    Put(std::string_view(bytes.data(), count));
  }
  void Put(std::string_view bytes) {
    size_ += bytes.size();
    if (counter_ != nullptr) {
      return;
    }
    if (target_ == Target::Text && bytes.size() >= kDirectSize) {
      PutDirect(bytes);
      return;
    }
    while (!bytes.empty()) {
      const std::size_t part = std::min(bytes.size(), kBlockSize - used_);
      std::memcpy(block_.get() + used_, bytes.data(), part);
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
    Put(std::string_view(text, static_cast<std::size_t>(PutDecimal(text, number) - text)));
  }
  void PutNumber(float number);
  // The JSON text of a float as PutNumber puts it: held by the stream until its next float, or
  // in `room`.
  std::string_view NumberText(float number, std::array<char, 24>& room);

  // Little-endian binary values.
  void PutU16(std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    PutFixed(bytes);
  }
  void PutU32(std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
    PutFixed(bytes);
  }
  void PutF32(float value) { PutU32(compat::bit_cast<std::uint32_t>(value)); }
  template <std::size_t N>
  void Put(const PackedBytes<N>& packed) {
    PutFixed(packed.Bytes());
  }
  // Puts `fill` until the bytes put so far are a whole number of 4-byte words.
  void PadTo4(char fill);

  // Bytes put so far.
  std::uint64_t Size() const { return size_; }
  bool Counting() const { return counter_ != nullptr; }
  // Counts `bytes` that another counting stream counted (counting only).
  void AddCount(std::uint64_t bytes) { size_ += bytes; }
  // Sends what is buffered on; in base64 also the last group with its '=' padding; when
  // counting, the count so far to the counter.
  void Finish();

 private:
  static constexpr std::size_t kNumberRoom = 24;
  static constexpr std::size_t kGatheredChunk = 64;
  // Counts bytes just copied into the block; a full block goes on.
  void Advance(std::size_t bytes) {
    used_ += bytes;
    size_ += bytes;
    if (used_ == kBlockSize) {
      Flush();
    }
  }
  // The texts of recently written floats: the documents repeat a few values (key times,
  // lengths, rest rotations) very often, and a float's shortest text is dear to find.
  struct FloatText {
    std::uint32_t Bits = 0;
    std::uint8_t Size = 0;  // 0: empty slot
    char Text[15] = {};
  };
  static constexpr std::size_t kFloatSlots = 1024;  // the hash below keeps 10 bits

  static constexpr std::size_t kBlockSize = std::size_t{48} << 10;  // a multiple of 3
  static constexpr std::size_t kBase64Size = kBlockSize / 3 * 4;
  // Raw bytes at least this many go to the text stream without the block.
  static constexpr std::size_t kDirectSize = std::size_t{4} << 10;
  void Flush();
  // Hands `bytes` (a piece made beside, say) on after the block, without copying them into it.
  [[gnu::noinline]] void PutDirect(std::string_view bytes);

  enum class Target { Text, Base64Text, Memory, Count };
  GltfStream(Target target, TextStream* out, std::string* memory, CountingSink* counter);

  Target target_;
  TextStream* out_ = nullptr;
  std::string* memory_ = nullptr;
  CountingSink* counter_ = nullptr;
  std::uint64_t counted_ = 0;  // of size_, what the counter has been told
  std::uint64_t size_ = 0;
  std::size_t used_ = 0;
  // On the heap: together they are too large for a thread's stack to take lightly.
  std::unique_ptr<FloatText[]> floats_;
  std::unique_ptr<char[]> block_;
  std::unique_ptr<char[]> text_;  // the base64 text of a block
};

// The bytes `write` puts into a GltfStream, counted into a CountingSink and dropped: how every
// part of a document is measured before it is written.
template <typename Write>
std::uint64_t Measured(const Write& write) {
  CountingSink counter;
  GltfStream out(counter);
  write(out);
  out.Finish();
  return counter.Bytes();
}

}  // namespace wakegen
