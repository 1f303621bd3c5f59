/*
 * Gives a bone's angle at a frame by linear interpolation between keys in ascending frame order,
 * holding the end angles outside them.
 */
#include "scene/BoneKeys.h"

namespace wakegen {

double BoneKeys::AngleAt(double frame) const {
  const std::size_t count = size();
  if (count == 0) {
    return 0;
  }
  if (frame <= (*this)[0].Frame) {
    return (*this)[0].Degrees;
  }
  for (std::size_t k = 1; k < count; ++k) {
    const AngleKey after = (*this)[k];
    if (frame < after.Frame) {
      const AngleKey before = (*this)[k - 1];
      // The divisor is above zero even when keys share a frame, because before.Frame <= frame <
      // after.Frame here. Keys 10 and 20 at frame 15 give t = 0.5.
      const double t = (frame - before.Frame) / (after.Frame - before.Frame);
      return before.Degrees + t * (after.Degrees - before.Degrees);
    }
  }
  return (*this)[count - 1].Degrees;
}

}  // namespace wakegen
