#include <cassert>

#include "output/BoneNumbers.h"
#include "skeleton/Thread.h"

namespace wakegen {

void Thread::Init(std::int32_t Divisions, std::int32_t Length, std::int32_t Speed,
                  std::int32_t& BoneCounter) {
  (void)Speed;
  assert(Divisions >= 0);
  // Should a caller pass a negative count all the same, the chain has no bones.
  ChainDivisions = Divisions < 0 ? -1 : Divisions;
  BoneLength = Length;
  StepFrames.clear();
  BoneNumbers.assign(static_cast<std::size_t>(ChainBoneCount(ChainDivisions)), 0);
  for (auto& number : BoneNumbers) {
    number = TakeBoneNumber(BoneCounter);
  }
}

}  // namespace wakegen
