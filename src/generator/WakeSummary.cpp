/*
 * Works out the figures of a wake by arithmetic on the wave schedule, without running frames, and
 * words them for people. Summarize fills a WakeSummary from the checked plan; KeysWithin counts
 * keys from that summary, and SummaryText prints it. The glTF figures take another path:
 * SummarizeGltf needs a built scene, and GltfText joins its result with the wake's summary.
 * Optional values left empty make the texts drop or replace the phrase about them.
 */
#include "generator/WakeSummary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "animation/FrameLoop.h"
#include "generator/RunHost.h"
#include "generator/WakeBuild.h"
#include "generator/WindowTexts.h"
#include "gltf/GltfContents.h"
#include "gltf/GltfPlan.h"
#include "output/BoneNumbers.h"
#include "output/RunError.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

std::optional<std::int64_t> LastKeyFrame(std::int64_t threads, const ThreadValues& values) {
  constexpr auto kLongest = static_cast<std::int32_t>(kLargestNumber);
  const WaveSchedule schedule = ScheduleWaves(threads, kLongest, values.Speed);
  std::optional<std::int64_t> last;
  // Runs from the last pair back, since later pairs start later and usually hold the last key.
  // With no divisions the loop never runs and the result stays empty.
  for (std::int64_t p = schedule.Pairs - 1; p >= 0 && values.Divisions > 0; --p) {
    const std::int64_t firstStep = StepFrame(schedule, p, 0);
    // This pair would start after the largest frame count, but an earlier one may still start in
    // time.
    if (firstStep > kLongest) {
      continue;
    }
    // Counts the steps that fit before the limit. With a first step at 10, an interval of 3 and a
    // limit of 20, (20 - 10) / 3 + 1 = 4 steps fit, at 10, 13, 16 and 19.
    const std::int64_t steps =
        std::min<std::int64_t>(values.Divisions, (kLongest - firstStep) / schedule.Interval + 1);
    // The maximum is needed because a pair that is cut off can end before an earlier one: with
    // limit 20 and interval 3, a start at 10 ends at 19 but a start at 8 reaches 20.
    last = std::max(last.value_or(0), StepFrame(schedule, p, steps - 1));
    if (steps == values.Divisions) {
      break;  // earlier pairs end earlier
    }
  }
  return last;
}

std::int64_t KeysWithin(const WakeSummary& summary, std::int32_t FrameCount, bool looped) {
  // AllKeys calls back with `looped` left false, so this goes just one call deep.
  if (looped) {
    return AllKeys(summary);
  }
  const WaveSchedule schedule = ScheduleWaves(summary.Threads, FrameCount, summary.Speed);
  const std::int64_t keyedBones = summary.BonesPerThread - 1;
  const std::int64_t lastFrame = FrameCount;
  std::int64_t keys = 0;
  // Both branches count the same keys; the choice is to loop over the smaller of pairs and steps,
  // which keeps long spines and long chains cheap.
  if (schedule.Pairs <= keyedBones) {
    // Pair by pair: how many steps fit before the frames end.
    for (std::int64_t p = 0; p < schedule.Pairs; ++p) {
      const std::int64_t firstStep = StepFrame(schedule, p, 0);
      const std::int64_t steps =
          firstStep > lastFrame
              ? 0
              : std::min(keyedBones, (lastFrame - firstStep) / schedule.Interval + 1);
      keys += KeysOfSteps(steps, keyedBones);
    }
  } else {
    // Step by step: how many pairs reach it. Step j of pair p lies in frame FirstStart + p + 1 +
    // j * Interval, so the pairs 0 to lastFrame - FirstStart - 1 - j * Interval reach it.
    for (std::int64_t j = 0; j < keyedBones; ++j) {
      // With last frame 10, FirstStart 2 and interval 3, step 1 is reached by pairs 0 to 4, which
      // is 10 - 2 - 3 = 5 pairs. The clamp covers steps past the end and frames enough for more
      // pairs than exist.
      const std::int64_t pairs = std::clamp<std::int64_t>(
          lastFrame - schedule.FirstStart - j * schedule.Interval, 0, schedule.Pairs);
      // Later steps lie in later frames, so no pair reaches them either.
      if (pairs == 0) {
        break;
      }
      // A step keys up to kBumpLength bones, but near the end of the chain just those left: with 5
      // keyed bones, step 4 adds one key per chain.
      keys += pairs * std::min<std::int64_t>(kBumpLength, keyedBones - j);
    }
  }
  return 2 * keys;  // both threads of a pair
}

std::int64_t AllKeys(const WakeSummary& summary) {
  return KeysWithin(summary, static_cast<std::int32_t>(kLargestNumber));
}

std::string SummaryFailureMessage(const std::exception& error) {
  return IsOutOfMemory(error) ? std::string(kSummaryOutOfMemory) : FailureMessage(error);
}

WakeSummary Summarize(const RunRequest& request, std::int32_t BoneCounter) {
  const WakePlan plan = ReadFields(request, BoneCounter);
  const std::int32_t lastThreadIndex = plan.LastThreadIndex;
  const std::int32_t spineDivisions = plan.SpineDivisions;
  const ThreadValues& values = plan.Values;

  WakeSummary summary;
  summary.Threads = plan.Threads();
  summary.SpineBones = plan.SpineBones();
  summary.BonesPerThread = plan.BonesPerThread();
  summary.Bones = plan.Bones();
  summary.SpineLength = plan.SpineLength;
  summary.ThreadLength = values.Length;
  summary.Speed = values.Speed;
  // An empty ChainsUnder marks a spine too long to draw, and the loop below tests for that before
  // counting into it.
  if (summary.SpineBones <= kMaxDrawnSpineBones) {
    summary.ChainsUnder.assign(static_cast<std::size_t>(summary.SpineBones), 0);
  }
  for (std::int64_t i = 0; i < summary.Threads; ++i) {
    const std::int32_t pair = PairNumberOf(i, lastThreadIndex);
    // Pair numbers run upward from 1, so the largest one is also the number of pairs.
    summary.Pairs = std::max<std::int64_t>(summary.Pairs, pair);
    summary.Unpaired = summary.Unpaired || pair == 0;
    if (IsPlaced(pair, spineDivisions)) {
      ++summary.Placed;
      if (!summary.ChainsUnder.empty()) {
        // The pair number serves as the spine bone's index, so IsPlaced has to be tested first. A
        // placed thread without a partner counts under bone 0.
        ++summary.ChainsUnder[static_cast<std::size_t>(pair)];
      }
    }
  }
  summary.LastKeyFrame = LastKeyFrame(summary.Threads, values);
  if (request.Settings.Loop && PairsThatCanStart(summary.Threads) > 0) {
    summary.LeastLoopPeriod = LeastLoopPeriod(values.Divisions, values.Speed);
  }
  return summary;
}

std::string SummaryText(const WakeSummary& s) {
  std::string text =
      std::to_string(s.Threads) + (s.Threads == 1 ? " thread (" : " threads (") +
      std::to_string(s.Pairs) + (s.Pairs == 1 ? " pair" : " pairs") +
      (s.Unpaired ? " + 1), " : "), ") + std::to_string(s.Placed) + " placed on " +
      std::to_string(s.SpineBones) + (s.SpineBones == 1 ? " spine bone, " : " spine bones, ") +
      std::to_string(s.Threads - s.Placed) + " not placed; " + std::to_string(s.Bones) + " bones; ";
  text += s.LastKeyFrame.has_value() ? "last key at frame " + std::to_string(*s.LastKeyFrame)
                                     : "no wave sets a key";
  if (s.LeastLoopPeriod.has_value()) {
    text += "; a loop needs at least " + std::to_string(*s.LeastLoopPeriod) + " frames";
  }
  return text;
}

GltfSummary SummarizeGltf(const WakeScene& scene, std::int32_t FramesPerSecond, bool framesKnown) {
  GltfSettings settings;
  settings.FramesPerSecond = FramesPerSecond;
  const GltfContents contents = DescribeGltf(scene, PlanGltf(scene, settings));
  GltfSummary gltf;
  gltf.Joints = contents.Joints;
  gltf.Skins = contents.Skins;
  // The scene's clip reflects a stand-by frame count when the run's is unknown, so both values
  // stay empty and GltfText leaves the clip out.
  if (framesKnown) {
    gltf.ClipSeconds = contents.ClipSeconds;
    gltf.LastDocumentKeyFrame = contents.LastKeyFrame;
  }
  return gltf;
}

bool ImportsSlowly(const GltfSummary& gltf) { return gltf.Joints > kSlowImportJoints; }

std::string GltfText(const WakeSummary& wake, const GltfSummary& gltf) {
  std::string text = std::to_string(gltf.Joints) + (gltf.Joints == 1 ? " joint" : " joints");
  text += gltf.Skins == 0   ? " and no skin (no surface)"
          : gltf.Skins == 1 ? " in 1 skin"
                            : " in " + std::to_string(gltf.Skins) + " skins";
  if (gltf.ClipSeconds.has_value()) {
    // Two decimals, from whole hundredths (every standard library formats those alike).
    const auto hundredths = static_cast<std::int64_t>(std::llround(*gltf.ClipSeconds * 100));
    const std::int64_t cents = hundredths % 100;
    // A single-digit remainder needs its zero: 208 hundredths split into 2 and 8, which must read
    // 2.08 and not 2.8.
    text += "; clip " + std::to_string(hundredths / 100) + (cents < 10 ? ".0" : ".") +
            std::to_string(cents) + " s";
  }
  const std::int64_t unplaced = wake.Threads - wake.Placed;
  if (unplaced > 0) {
    text += unplaced == 1
                ? "; the thread not placed is left out"
                : "; the " + std::to_string(unplaced) + " threads not placed are left out";
    text += ": a glTF scene has no place for them";
  }
  if (ImportsSlowly(gltf)) {
    // The limit is spelled out in this text, so it has to change together with kSlowImportJoints.
    text +=
        "; engines import a glTF of more than 10 000 joints slowly: fewer thread divisions "
        "or spine divisions make fewer";
  }
  return text;
}

std::string UnplacedText(std::span<const std::size_t> threads) {
  if (threads.empty()) {
    return {};
  }
  std::vector<std::string> ranges;
  constexpr std::size_t kShown = 4;
  // Collects one range more than is shown; the fifth just proves that the list goes on. The
  // indices must be in ascending order for neighbours to merge.
  for (std::size_t i = 0; i < threads.size() && ranges.size() <= kShown;) {
    std::size_t j = i;
    // Extends the range while the next index follows directly: 3, 5, 6 become "3" and "5–6".
    while (j + 1 < threads.size() && threads[j + 1] == threads[j] + 1) {
      ++j;
    }
    ranges.push_back(i == j ? std::to_string(threads[i])
                            : std::to_string(threads[i]) + "\u2013" + std::to_string(threads[j]));
    i = j + 1;
  }
  if (ranges.size() > kShown) {
    // The surplus range is replaced by an ellipsis, so a long list ends after four ranges.
    ranges.back() = "\u2026";
  }
  std::string text = ". Not placed (tracks written, not drawn): ";
  // Singular or plural follows the number of threads, not of ranges: one range such as 30–39 still
  // says "threads".
  text += threads.size() == 1 ? "thread " : "threads ";
  for (std::size_t r = 0; r < ranges.size(); ++r) {
    text += (r == 0 ? "" : ", ") + ranges[r];
  }
  return text;
}

}  // namespace wakegen
