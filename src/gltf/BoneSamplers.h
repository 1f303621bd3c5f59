#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wakegen {

// Each bone's animation sampler, or none. Bones share samplers (even the largest wakes have a
// few thousand), so the numbers are kept in 16 bits until one needs more, and in 32 from then on.
class BoneSamplers {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  explicit BoneSamplers(std::size_t bones = 0) : narrow_(bones, kNarrowNone) {}

  void Set(std::size_t bone, std::uint32_t sampler) {
    if (!wide_ && sampler >= kNarrowNone) {
      Widen();
    }
    if (wide_) {
      wideSamplers_[bone] = sampler;
    } else {
      narrow_[bone] = static_cast<std::uint16_t>(sampler);
    }
  }
  // Sets a bone's sampler where the numbers are kept in 16 bits and `sampler` fits them, and
  // says whether it did: threads may set bones of their own each so, never widening the numbers.
  bool SetNarrow(std::size_t bone, std::uint32_t sampler) {
    if (wide_ || sampler >= kNarrowNone) {
      return false;
    }
    narrow_[bone] = static_cast<std::uint16_t>(sampler);
    return true;
  }
  std::uint32_t operator[](std::size_t bone) const {
    if (wide_) {
      return wideSamplers_[bone];
    }
    const std::uint16_t sampler = narrow_[bone];
    return sampler == kNarrowNone ? kNone : sampler;
  }

 private:
  static constexpr std::uint16_t kNarrowNone = 0xFFFF;

  void Widen() {
    wideSamplers_.reserve(narrow_.size());
    for (std::uint16_t sampler : narrow_) {
      wideSamplers_.push_back(sampler == kNarrowNone ? kNone : sampler);
    }
    std::vector<std::uint16_t>().swap(narrow_);
    wide_ = true;
  }

  bool wide_ = false;
  std::vector<std::uint16_t> narrow_;
  std::vector<std::uint32_t> wideSamplers_;
};

}  // namespace wakegen
