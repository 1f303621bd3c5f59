/*
 * Hands out consecutive bone numbers, refusing the largest one so that the increment can never
 * overflow.
 */
#include "document/BoneNumbers.h"

#include "document/RunError.h"

namespace wakegen {

std::int32_t TakeBoneNumber(std::int32_t& BoneCounter) {
  if (BoneCounter == kLargestNumber) {
    throw RunError(ErrorKind::Overflow, "no bone number is left after 2147483646");
  }
  return BoneCounter++;
}

}  // namespace wakegen
