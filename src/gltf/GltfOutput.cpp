/*
 * Gathers a document's bytes in a block and sends each block on as raw bytes, as base64 text or
 * into a string, depending on the mode set at construction. Floats become text through a small
 * cache indexed by a hash of their bits. Finish sends on the partly filled last block, so it has
 * to follow the last byte put.
 */
#include "gltf/GltfOutput.h"

#include "output/TextStream.h"

namespace wakegen {

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes `size` bytes (a multiple of 3, or the last group) into `text`; returns the text's end.
char* Base64(const unsigned char* bytes, std::size_t size, char* text) {
  std::size_t i = 0;
  // Four digits carry 24 bits: the bytes 77, 97, 110 form the group 0x4D616E and come out as TWFu.
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 |
                                std::uint32_t{bytes[i + 2]};
    *text++ = kBase64Digits[group >> 18];
    *text++ = kBase64Digits[(group >> 12) & 63];
    *text++ = kBase64Digits[(group >> 6) & 63];
    *text++ = kBase64Digits[group & 63];
  }
  // One leftover byte gives two digits and two '=', two give three digits and one '=': 77 alone
  // becomes TQ==, 77 and 97 become TWE=.
  if (i < size) {
    const bool two = i + 2 == size;
    const std::uint32_t group =
        std::uint32_t{bytes[i]} << 16 | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    *text++ = kBase64Digits[group >> 18];
    *text++ = kBase64Digits[(group >> 12) & 63];
    *text++ = two ? kBase64Digits[(group >> 6) & 63] : '=';
    *text++ = '=';
  }
  return text;
}

}  // namespace

GltfOutput::GltfOutput(TextStream* out, Mode mode)
    : out_(out),
      mode_(mode),
      floats_(std::make_unique<FloatText[]>(kFloatSlots)),
      block_(mode == Mode::Count ? nullptr : compat::make_unique_for_overwrite<char[]>(kBlockSize)),
      text_(mode == Mode::Base64 ? compat::make_unique_for_overwrite<char[]>(kBase64Size)
                                 : nullptr) {}

GltfOutput::GltfOutput(std::string& memory) : GltfOutput(nullptr, Mode::Memory) {
  memory_ = &memory;
}

void GltfOutput::PutNumber(float number) {
  // Adding 0 turns -0 into 0.
  const auto bits = compat::bit_cast<std::uint32_t>(number + 0.0F);
  FloatText& slot = floats_[(bits * 2654435761U) >> 22];
  if (slot.Size == 0 || slot.Bits != bits) {
    char text[24];
    const auto size = static_cast<std::size_t>(
        compat::to_chars(text, text + 24, compat::bit_cast<float>(bits)).ptr - text);
    // A text too long for the slot is put from the local array, and the slot keeps the float it
    // held.
    if (size > sizeof slot.Text) {
      Put(std::string_view(text, size));
      return;
    }
    slot.Bits = bits;
    slot.Size = static_cast<std::uint8_t>(size);
    std::memcpy(slot.Text, text, size);
  }
  Put(std::string_view(slot.Text, slot.Size));
}

// Writes nothing when size_ is already a multiple of 4; from 5 bytes it adds three.
void GltfOutput::PadTo4(char fill) {
  while (size_ % 4 != 0) {
    Put(std::string_view(&fill, 1));
  }
}

void GltfOutput::Flush() {
  if (mode_ == Mode::Base64) {
    // A whole block is a multiple of 3 bytes, so no group is split between two flushes.
    const char* end =
        Base64(reinterpret_cast<const unsigned char*>(block_.get()), used_, text_.get());
    out_->WriteBytes(std::string_view(text_.get(), static_cast<std::size_t>(end - text_.get())));
  } else if (mode_ == Mode::Raw) {
    out_->WriteBytes(std::string_view(block_.get(), used_));
  } else if (mode_ == Mode::Memory) {
    memory_->append(block_.get(), used_);
  }
  used_ = 0;
}

void GltfOutput::Finish() {
  if (used_ != 0) {
    Flush();
  }
}

}  // namespace wakegen
