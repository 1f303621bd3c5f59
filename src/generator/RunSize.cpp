#include "generator/RunSize.h"

#include <limits>
#include <string>

#include "document/RunError.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

// Per bone: its key angle, its number and its track; per thread: the object and three arrays.
constexpr double kBytesPerBone = sizeof(double) + sizeof(std::int32_t) + sizeof(Track);
constexpr double kBytesPerThread = sizeof(Thread) + 3 * 32.0;

}  // namespace

double LeastDocumentBytes(const std::vector<Thread>& Threads, std::int32_t SpineDivisions,
                          std::int32_t BoneCounter, MeshWeights weights) {
  // The shortest each line can be, numbers of one digit and line ends included.
  constexpr double kSpineBone = 66;    // its bone line and its closing line
  constexpr double kWeight = 26;       // a weight line of the root bone
  constexpr double kPlacedBone = 112;  // a bone block of a placed chain and its closing line
  constexpr double kTrack = 39;        // a track line without keys
  double bones = 0;
  double placedBones = 0;
  for (const Thread& thread : Threads) {
    const double chain = static_cast<double>(thread.Divisions()) + 1;
    placedBones += IsPlaced(thread.AttachedTo, SpineDivisions) ? chain : 0;
    bones += thread.WaveRunning ? chain * kTrack : 0;
  }
  const auto spineBones = static_cast<double>(SpineBoneCount(SpineDivisions));
  // The root bone, when there is one, carries a weight line for every number up to its own, or
  // for every placed thread bone.
  const double weightLines = spineBones == 0 ? 0
                             : weights == MeshWeights::PlacedThreadBones
                                 ? placedBones
                                 : static_cast<double>(BoneCounter) + 1;
  return bones + placedBones * kPlacedBone + spineBones * kSpineBone + weightLines * kWeight;
}

double ExpectedDocumentBytes(const std::vector<Thread>& Threads, std::int32_t SpineDivisions,
                             std::int32_t BoneCounter, std::int32_t FrameCount,
                             MeshWeights weights) {
  const auto digits = [](std::int64_t value) { return std::to_string(value).size(); };
  // A key is " floatkey { F A \"?\"}": 18 characters, the frame and an angle of about 2.
  const auto keyBytes = static_cast<double>(20 + digits(FrameCount));
  // Every bone appears about twice with its number: in the figure and in its track.
  const auto numberBytes = 2.0 * static_cast<double>(digits(BoneCounter) - 1);
  double keys = 0;
  double bones = 0;
  for (const Thread& thread : Threads) {
    keys += static_cast<double>(thread.KeyCount());
    bones += static_cast<double>(thread.Divisions()) + 1;
  }
  return LeastDocumentBytes(Threads, SpineDivisions, BoneCounter, weights) + keys * keyBytes +
         bones * numberBytes;
}

double EstimateSkeletonBytes(std::int64_t threads, std::int64_t bonesPerThread) {
  return static_cast<double>(threads) *
         (kBytesPerThread + static_cast<double>(bonesPerThread) * kBytesPerBone);
}

void CheckSkeletonFits(std::int64_t threads, std::int64_t bonesPerThread, std::uint64_t budget) {
  const double needed = EstimateSkeletonBytes(threads, bonesPerThread);
  if (budget == 0 || needed <= static_cast<double>(budget)) {
    return;
  }
  throw RunError(ErrorKind::TooLarge,
                 "the run needs about " + Megabytes(needed) + " of memory for " +
                     std::to_string(threads) + " threads of " + std::to_string(bonesPerThread) +
                     (bonesPerThread == 1 ? " bone" : " bones") + ", more than the " +
                     Megabytes(static_cast<double>(budget)) + " available");
}

void CheckBoneNumbers(std::int32_t BoneCounter, std::int64_t bones) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
  if (bones <= kLargest - BoneCounter) {
    return;
  }
  throw RunError(ErrorKind::Overflow, "the run needs " + std::to_string(bones) +
                                          " bone numbers from " + std::to_string(BoneCounter) +
                                          " on, more than there are below " +
                                          std::to_string(kLargest));
}

}  // namespace wakegen
