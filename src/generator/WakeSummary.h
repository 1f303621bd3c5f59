#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wakegen {

struct RunRequest;
class WakeScene;
struct ThreadValues;

// The wake that a run of the request would make, found without a prompt,
// a file or a bone number taken.
struct WakeSummary {
  std::int64_t Threads = 0;
  std::int64_t Pairs = 0;
  bool Unpaired = false;    // the last thread belongs to no pair
  std::int64_t Placed = 0;  // threads whose chains stand in the figure
  std::int64_t SpineBones = 0;
  std::int64_t BonesPerThread = 0;
  std::int64_t Bones = 0;
  std::int32_t SpineLength = 0, ThreadLength = 0, Speed = 0;  // as the run reads them
  std::optional<std::int64_t> LastKeyFrame;                   // none when no wave can set a key
  // With Loop, the shortest period the frame count may give; none without Loop or waves.
  std::optional<std::int64_t> LeastLoopPeriod;
  // For each spine bone, how many chains hang from it: the first turns to one side, the others
  // to the other. Left empty when the spine is too long to draw.
  std::vector<std::int64_t> ChainsUnder;
};

// Spines longer than this are summarised but not drawn.
inline constexpr std::int64_t kMaxDrawnSpineBones = 4096;

// Reads the fields as a run does and fails as the run would (RunError), in the same order;
// BoneCounter is where the run would start numbering.
WakeSummary Summarize(const RunRequest& request, std::int32_t BoneCounter);

// What the summary line says of the failure that stopped it: FailureMessage's, but memory running
// out is the summary's own (kSummaryOutOfMemory).
std::string SummaryFailureMessage(const std::exception& error);

// The frame of the last key any wave of `threads` threads sets when the frames never run out
// before it can: the last key of a pair is at step Divisions - 1, unless the largest frame count
// cuts it. None when no wave sets a key.
std::optional<std::int64_t> LastKeyFrame(std::int64_t threads, const ThreadValues& values);

// How many keys the sequence of this wake holds when it runs for FrameCount frames, or, when
// `looped`, as a loop of that period: every wave of a loop runs down its whole chain, so a loop
// keeps every key.
std::int64_t KeysWithin(const WakeSummary& summary, std::int32_t FrameCount, bool looped = false);

// The keys of the wake when no frame count cuts any off: every key that lies within the
// largest frame count.
std::int64_t AllKeys(const WakeSummary& summary);

// What the glTF document of a wake holds, as DescribeGltf finds it from the wake's model. The
// clip and the last key depend on the frame count: none when it is not known.
struct GltfSummary {
  std::int64_t Joints = 0;
  std::int64_t Skins = 0;
  std::optional<double> ClipSeconds;
  std::optional<std::int32_t> LastDocumentKeyFrame;
};

// Engines import a glTF of more joints than this slowly: Godot's and Blender's importers take
// about the square of the joints (seconds for 2 172, a minute for 8 342).
inline constexpr std::int64_t kSlowImportJoints = 10000;

// The glTF that a run writing `scene` at `FramesPerSecond` makes; `framesKnown` says whether
// the scene was built with the run's frame count.
GltfSummary SummarizeGltf(const WakeScene& scene, std::int32_t FramesPerSecond, bool framesKnown);

// Whether engines import the document slowly (more than kSlowImportJoints joints).
bool ImportsSlowly(const GltfSummary& gltf);

// What a glTF holds, for people, to follow SummaryText: e.g. "202 joints in 1 skin; clip
// 2.08 s; the 10 threads not placed are left out: a glTF scene has no place for them", and the
// warning of a slow import.
std::string GltfText(const WakeSummary& wake, const GltfSummary& gltf);

// One line for people, e.g.
// "41 threads (20 pairs + 1), 31 placed on 16 spine bones, 10 not placed; 262 bones; last key
// at frame 45".
std::string SummaryText(const WakeSummary& summary);

// What the summary line adds about the threads the figure leaves out (their tracks are written,
// their chains not drawn), as ranges of their indices, the first few:
// ". Not placed (tracks written, not drawn): threads 30–39"; nothing when there are none.
std::string UnplacedText(std::span<const std::size_t> threads);

}  // namespace wakegen
