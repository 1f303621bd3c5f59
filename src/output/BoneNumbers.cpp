/*
 * Hands out consecutive numbers from a counter that the caller keeps.
 */
#include "output/BoneNumbers.h"

#include <string>

#include "output/RunError.h"

namespace wakegen {

std::int32_t TakeBoneNumber(std::int32_t& BoneCounter) {
  // The largest number is never given out, as stepping past it would overflow the counter:
  // 2147483646 is the last.
  if (BoneCounter == kLargestNumber) {
    throw RunError(ErrorKind::Overflow,
                   "no bone number is left after " + std::to_string(kLargestNumber - 1));
  }
  return BoneCounter++;
}

}  // namespace wakegen
