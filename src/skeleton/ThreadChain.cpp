#include <cassert>

#include "output/BoneNumbers.h"
#include "output/TextStream.h"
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

void Thread::WriteThread(bool OtherDir, TextStream& out) const {
  const std::size_t bones = BoneNumbers.size();
  for (std::size_t i = 0; i < bones; ++i) {
    out.WriteLine("bone { \" bone ", BoneNumbers[i], "\"");
    out.WriteLine("length { ", BoneLength, " }");
    if (i == 0) {
      out.WriteLine(OtherDir ? "orientation { (0 0 0.70711 -0.70711) }"
                             : "orientation { (0 0 -0.70711 -0.70711) }");
    }
    out.WriteLine("influence { 0.25000 3 14 0.75000 3 14}");
    out.WriteLine("dof { \"X\"  0  0  0");
    out.WriteLine("unlimited { }");
    out.WriteLine("}");
  }
  for (std::size_t i = 0; i < bones; ++i) {
    out.WriteLine("}");
  }
}

void Thread::WriteWeights(std::int32_t WhoAmI) const { (void)WhoAmI; }

}  // namespace wakegen
