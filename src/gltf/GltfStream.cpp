/*
 * Gathers what is put into a block and, when the block is full, hands it on by target: as it is,
 * as base64 text or appended to a string; a counting stream only adds up sizes. Callers end with
 * Finish, which sends the part-filled block or tells the counter its count. Float texts pass
 * through a small cache shared by the stream's puts.
 */
#include "gltf/GltfStream.h"

#include "output/CountingSink.h"
#include "output/TextStream.h"

namespace wakegen {

namespace {

constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes `size` bytes (a multiple of 3, or the last group) into `text`; returns the text's end.
char* Base64(const unsigned char* bytes, std::size_t size, char* text) {
  std::size_t i = 0;
  // Three bytes make 24 bits, cut into four digits of 6 bits: 77, 97, 110 become 19, 22, 5, 46,
  // "TWFu".
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t group = std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 |
                                std::uint32_t{bytes[i + 2]};
    *text++ = kBase64Digits[group >> 18];
    *text++ = kBase64Digits[(group >> 12) & 63];
    *text++ = kBase64Digits[(group >> 6) & 63];
    *text++ = kBase64Digits[group & 63];
  }
  // One byte left gives two digits and "==", two give three digits and "=": 77 alone becomes
  // "TQ==".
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

// A counting stream has no block, so puts must check the counter before copying. The float slots
// are value-initialized and so start empty; the blocks are left uninitialized.
GltfStream::GltfStream(Target target, TextStream* out, std::string* memory, CountingSink* counter)
    : target_(target),
      out_(out),
      memory_(memory),
      counter_(counter),
      floats_(std::make_unique<FloatText[]>(kFloatSlots)),
      block_(target == Target::Count ? nullptr
                                     : compat::make_unique_for_overwrite<char[]>(kBlockSize)),
      text_(target == Target::Base64Text ? compat::make_unique_for_overwrite<char[]>(kBase64Size)
                                         : nullptr) {}

GltfStream::GltfStream(TextStream& out, Encoding encoding)
    : GltfStream(encoding == Encoding::Raw ? Target::Text : Target::Base64Text, &out, nullptr,
                 nullptr) {}

GltfStream::GltfStream(std::string& memory)
    : GltfStream(Target::Memory, nullptr, &memory, nullptr) {}

GltfStream::GltfStream(CountingSink& counter)
    : GltfStream(Target::Count, nullptr, nullptr, &counter) {}

std::string_view GltfStream::NumberText(float number, std::array<char, 24>& room) {
  // Adding 0 turns -0 into 0.
  const auto bits = compat::bit_cast<std::uint32_t>(number + 0.0F);
  // The product wraps at 32 bits and its top 10 bits pick one of the 1024 slots; a float that
  // collides replaces the slot's text.
  FloatText& slot = floats_[(bits * 2654435761U) >> 22];
  // The size is tested too, because 0.0 has the same bits as an empty slot.
  if (slot.Size == 0 || slot.Bits != bits) {
    const auto size = static_cast<std::size_t>(
        compat::to_chars(room.data(), room.data() + room.size(), compat::bit_cast<float>(bits))
            .ptr -
        room.data());
    // A text too long for a slot is not kept; the view then points into `room`, which must outlive
    // it.
    if (size > sizeof slot.Text) {
      return {room.data(), size};
    }
    slot.Bits = bits;
    slot.Size = static_cast<std::uint8_t>(size);
    std::memcpy(slot.Text, room.data(), size);
  }
  return {slot.Text, slot.Size};
}

void GltfStream::PutNumber(float number) {
  std::array<char, 24> room;
  Put(NumberText(number, room));
}

void GltfStream::PadTo4(char fill) {
  // Goes by all bytes put, not the block's fill: after 13 bytes, 3 are added.
  while (size_ % 4 != 0) {
    Put(std::string_view(&fill, 1));
  }
}

void GltfStream::Flush() {
  if (target_ == Target::Base64Text) {
    // A whole block is a multiple of 3 bytes, so no group is split between two flushes.
    const char* end =
        Base64(reinterpret_cast<const unsigned char*>(block_.get()), used_, text_.get());
    out_->WriteBytes(std::string_view(text_.get(), static_cast<std::size_t>(end - text_.get())));
  } else if (target_ == Target::Text) {
    out_->WriteBytes(std::string_view(block_.get(), used_));
  } else if (target_ == Target::Memory) {
    memory_->append(block_.get(), used_);
  }
  used_ = 0;
}

void GltfStream::PutDirect(std::string_view bytes) {
  // The block's bytes were put earlier and must go out first. Put has already added `bytes` to the
  // size.
  if (used_ != 0) {
    Flush();
  }
  out_->WriteBytes(bytes);
}

void GltfStream::Finish() {
  if (counter_ != nullptr) {
    // Only the growth since the last call is told, so finishing at 100 and again at 140 counts
    // 100, then 40.
    counter_->Count(size_ - counted_);
    counted_ = size_;
  }
  if (used_ != 0) {
    Flush();
  }
}

}  // namespace wakegen
