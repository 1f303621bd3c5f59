#include <cassert>

#include "output/BoneNumbers.h"
#include "skeleton/Thread.h"

namespace wakegen {

void Thread::Init(std::int32_t Divisionz, std::int32_t Lengthz, std::int32_t Speed,
                  std::int32_t& BoneCounter) {
  (void)Speed;
  assert(Divisionz >= 0);
  // Should a caller pass a negative count all the same, the chain has no bones.
  ChainDivisions = Divisionz < 0 ? -1 : Divisionz;
  BoneLength = Lengthz;
  StepFrames.clear();
  BoneNumbers.assign(static_cast<std::size_t>(ChainBoneCount(ChainDivisions)), 0);
  for (auto& number : BoneNumbers) {
    number = TakeBoneNumber(BoneCounter);
  }
}

void Thread::WriteWeights(std::int32_t WhoAmI) const { (void)WhoAmI; }

}  // namespace wakegen
