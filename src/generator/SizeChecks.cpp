#include "generator/SizeChecks.h"

#include <algorithm>
#include <memory>
#include <string>

#include "an8/Figure.h"
#include "an8/Sequence.h"
#include "gltf/GltfPlan.h"
#include "output/BoneNumbers.h"
#include "output/CountingSink.h"
#include "output/RunError.h"
#include "output/TextStream.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

// Per bone: its number and the frame of the step whose front it was; per thread: the object and
// its two arrays.
constexpr double kBytesPerBone = 2 * sizeof(std::int32_t);
constexpr double kBytesPerThread = sizeof(Thread) + 2 * 32.0;
// What a glTF run holds per bone of its scene besides the skeleton, once its keys are shared:
// the scene's bone, its node and skin joint, its vertex and its share of the skins' split, its
// inverse bind matrix's share and its animation keys. The scene holds the bones of the threads
// the spine places only, so a wake of one long chain holds every bone and a wide wake about
// half: bench/memory.sh measures both (31 bytes a placed bone in all).
constexpr double kGltfBytesPerBone = 23;
// A spine bone has no chain in the skeleton, but a glTF run holds it like any bone of its scene:
// 6 152 616 spine bones under five short threads peak at 152 MB.
constexpr double kGltfBytesPerSpineBone = 24;
// What the wake surface of an .an8 run with the mesh holds: the scene's record of every bone it
// places (a spine bone also has its index), and a row and its indexes per placed thread. 6 152 616
// spine bones under five short threads peak at 130 MB, 6.8 MB without the mesh.
constexpr double kMeshBytesPerBone = 16;
constexpr double kMeshBytesPerSpineBone = kMeshBytesPerBone + 4;
constexpr double kMeshBytesPerPlacedThread = 96;

// How many of `threads` threads a spine of `spineBones` bones places: the pairs up to the last
// spine index, and an unpaired last thread at the root.
std::int64_t PlacedThreads(std::int64_t threads, std::int64_t spineBones) {
  if (spineBones <= 0) {
    return 0;
  }
  const std::int64_t paired = threads - threads % 2;
  return std::min(paired, 2 * (spineBones - 1)) + threads % 2;
}

// The bytes that `write` puts into a document.
template <typename Write>
double BytesWritten(Write write) {
  auto bytes = std::make_shared<std::uint64_t>(0);
  TextStream out(std::make_unique<CountingSink>(bytes));
  write(out);
  out.Close();
  return static_cast<double>(*bytes);
}

// The shortest each part of the figure body and of the tracks can be: what the writers write
// with numbers of one digit, line ends included.
struct LeastSizes {
  double SpineBone = 0;   // a spine bone's line and its closing line
  double Weight = 0;      // a weight line of the root bone
  double PlacedBone = 0;  // a bone block of a placed chain and its closing line
  double Track = 0;       // a track line without keys
};

// Measured once by letting the writers write the smallest wakes, so that the sizes follow the
// line templates wherever those are changed.
LeastSizes MeasureLeastSizes() {
  const auto chain = [](std::int32_t divisions) {
    std::int32_t counter = 0;
    Thread thread;
    thread.Init(divisions, 0, 0, counter);
    return thread;
  };
  const auto spineBytes = [](std::int32_t divisions, std::int32_t firstNumber) {
    return BytesWritten([&](TextStream& out) {
      Spine spine;
      spine.Init(divisions, 0);
      std::int32_t counter = firstNumber;
      WriteOut(spine, {}, out, counter);
    });
  };
  const auto chainBytes = [&](std::int32_t divisions) {
    return BytesWritten([&](TextStream& out) { WriteThread(chain(divisions), false, out); });
  };
  LeastSizes sizes;
  sizes.SpineBone = spineBytes(1, 0) - spineBytes(0, 0);
  sizes.Weight = spineBytes(0, 1) - spineBytes(0, 0);
  sizes.PlacedBone = chainBytes(1) - chainBytes(0);
  sizes.Track = BytesWritten([&](TextStream& out) { WriteAnim(chain(0), out); });
  return sizes;
}

}  // namespace

double LeastDocumentBytes(const std::vector<Thread>& Threads, std::int32_t SpineDivisions,
                          std::int32_t BoneCounter, std::int64_t startedThreads,
                          MeshWeights weights) {
  static const LeastSizes kLeast = MeasureLeastSizes();
  double bones = 0;
  double placedBones = 0;
  std::int64_t index = 0;
  for (const Thread& thread : Threads) {
    const auto chain = static_cast<double>(ChainBoneCount(thread.Divisions()));
    placedBones += IsPlaced(thread.AttachedTo, SpineDivisions) ? chain : 0;
    bones += index++ < startedThreads ? chain * kLeast.Track : 0;
  }
  const auto spineBones = static_cast<double>(SpineBoneCount(SpineDivisions));
  // The root bone, when there is one, carries a weight line for every number up to its own, or
  // for every placed thread bone.
  const double weightLines = spineBones == 0 ? 0
                             : weights == MeshWeights::PlacedThreadBones
                                 ? placedBones
                                 : static_cast<double>(BoneCounter) + 1;
  return bones + placedBones * kLeast.PlacedBone + spineBones * kLeast.SpineBone +
         weightLines * kLeast.Weight;
}

double ExpectedDocumentBytes(const std::vector<Thread>& Threads, std::int32_t SpineDivisions,
                             std::int32_t BoneCounter, std::int32_t FrameCount,
                             const WaveSchedule& schedule, MeshWeights weights) {
  const auto digits = [](std::int64_t value) { return std::to_string(value).size(); };
  // A key is " floatkey { F A \"?\"}": 18 characters, the frame and an angle of about 2.
  const auto keyBytes = static_cast<double>(20 + digits(FrameCount));
  // Every bone appears about twice with its number: in the figure and in its track.
  const auto numberBytes = 2.0 * static_cast<double>(digits(BoneCounter) - 1);
  // Every chain bone but the last takes keys, so the first min(steps, keyedBones) steps of a
  // wave set keys, in both threads of its pair.
  const std::int64_t keyedBones = Threads.empty() ? 0 : Threads.front().Divisions();
  double keys = 0;
  for (std::int64_t p = 0; p < schedule.Pairs; ++p) {
    const std::int64_t first = StepFrame(schedule, p, 0);
    const std::int64_t steps =
        FrameCount < first ? 0 : (FrameCount - first) / schedule.Interval + 1;
    keys += 2 * static_cast<double>(KeysOfSteps(std::min(steps, keyedBones), keyedBones));
  }
  const double bones = static_cast<double>(Threads.size()) * static_cast<double>(keyedBones + 1);
  return LeastDocumentBytes(Threads, SpineDivisions, BoneCounter, 2 * schedule.Pairs, weights) +
         keys * keyBytes + bones * numberBytes;
}

double EstimateSkeletonBytes(std::int64_t threads, std::int64_t bonesPerThread) {
  return static_cast<double>(threads) *
         (kBytesPerThread + static_cast<double>(bonesPerThread) * kBytesPerBone);
}

double EstimateRunBytes(std::int64_t threads, std::int64_t bonesPerThread, DocumentFormat format,
                        std::int64_t spineBones, bool mesh) {
  const double skeleton = EstimateSkeletonBytes(threads, bonesPerThread);
  if (format != DocumentFormat::An8) {
    const double bones = static_cast<double>(PlacedThreads(threads, spineBones)) *
                         static_cast<double>(bonesPerThread);
    return skeleton + bones * kGltfBytesPerBone +
           static_cast<double>(spineBones) * kGltfBytesPerSpineBone;
  }
  if (!mesh) {
    return skeleton;
  }
  const auto placed = static_cast<double>(PlacedThreads(threads, spineBones));
  return skeleton +
         placed *
             (static_cast<double>(bonesPerThread) * kMeshBytesPerBone + kMeshBytesPerPlacedThread) +
         static_cast<double>(spineBones) * kMeshBytesPerSpineBone;
}

void CheckSkeletonFits(std::int64_t threads, std::int64_t bonesPerThread, const MemoryLimit& budget,
                       bool leastChain, DocumentFormat format, std::int64_t spineBones, bool mesh) {
  const double needed = EstimateRunBytes(threads, bonesPerThread, format, spineBones, mesh);
  if (budget.Bytes == 0 || needed <= static_cast<double>(budget.Bytes)) {
    return;
  }
  const SizeTexts sizes = SizesThatDiffer(needed, static_cast<double>(budget.Bytes));
  std::string message = leastChain ? "the run needs at least " : "the run needs about ";
  message += sizes.First;
  message += " of memory for ";
  message += std::to_string(threads);
  message += " threads";
  if (!leastChain) {
    message += " of ";
    message += std::to_string(bonesPerThread);
    message += bonesPerThread == 1 ? " bone" : " bones";
  }
  // A glTF document and a mesh hold the spine's bones too, which a long spine makes the larger
  // part.
  if ((format != DocumentFormat::An8 || mesh) && spineBones > 0) {
    message += " and ";
    message += std::to_string(spineBones);
    message += spineBones == 1 ? " spine bone" : " spine bones";
  }
  message += ", more than the ";
  message += sizes.Second;
  message += ' ';
  message += budget.Name;
  throw RunError(ErrorKind::TooLarge, message);
}

void CheckGltfSize(std::int64_t threads, std::int64_t bonesPerThread, std::int64_t spineBones,
                   DocumentFormat format) {
  if (format != DocumentFormat::Glb || threads <= 0 || bonesPerThread <= 0) {
    return;
  }
  // Every placed thread is a row of the surface, with a vertex at each bone's origin and one at
  // its tip; the rows of each of the two sides are joined by a quad per bone.
  const auto placed = static_cast<std::uint64_t>(PlacedThreads(threads, spineBones));
  const auto bones = static_cast<std::uint64_t>(bonesPerThread);
  GltfCounts counts;
  counts.Nodes = static_cast<std::uint64_t>(std::max<std::int64_t>(spineBones, 0)) + placed * bones;
  // Every bone has a child but the last of each chain and of the spine.
  counts.Parents = counts.Nodes > placed + 1 ? counts.Nodes - placed - 1 : 0;
  counts.Vertices = placed * (bones + 1);
  counts.Quads = placed > 2 ? (placed - 2) * bones : 0;
  CheckGlbCanHold(counts);
}

void CheckBoneNumbers(std::int32_t BoneCounter, std::int64_t bones) {
  if (bones <= kLargestNumber - BoneCounter) {
    return;
  }
  throw RunError(ErrorKind::Overflow,
                 "the run needs " + std::to_string(bones) +
                     (bones == 1 ? " bone number from " : " bone numbers from ") +
                     std::to_string(BoneCounter) + " on, more than there are below " +
                     std::to_string(kLargestNumber));
}

}  // namespace wakegen
