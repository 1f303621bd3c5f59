#pragma once

#include <cstddef>
#include <cstdint>

#include "skeleton/Track.h"

namespace wakegen {

// One joint-angle key as the sequence writes it: floatkey { frame degrees "?" }.
struct AngleKey {
  std::int32_t Frame = 0;
  double Degrees = 0;
};

// The keys of one bone, its thread's track (made from the wave's steps); empty for a spine bone.
class BoneKeys {
 public:
  BoneKeys() = default;
  explicit BoneKeys(const Track& track) : track_(track) {}

  std::size_t size() const { return track_.Count; }
  bool empty() const { return size() == 0; }
  AngleKey operator[](std::size_t k) const {
    return {track_.Frames[k], static_cast<double>(track_.Angles[k]) / kAngleSteps};
  }

  // The angle at `frame`: a key's value at its frame, linear between two keys, the first key's
  // value before it, the last key's after it, 0 without keys.
  double AngleAt(double frame) const;

 private:
  Track track_;
};

}  // namespace wakegen
