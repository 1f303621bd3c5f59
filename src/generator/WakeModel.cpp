/*
 * Builds the scene a preview shows by taking the run's own steps in memory: read the fields, build
 * the threads, run the frames, then hand threads and counter to BuildScene. The remaining
 * functions help a preview cope with large wakes, by wording the refusal to draw one or by
 * choosing how many chain pairs to skip.
 */
#include "generator/WakeModel.h"

#include <algorithm>
#include <string>

#include "animation/FrameLoop.h"
#include "generator/RunHost.h"
#include "generator/WakeBuild.h"
#include "generator/WakeSummary.h"
#include "skeleton/Spine.h"

namespace wakegen {

WakeScene BuildWakeModel(const RunRequest& request, std::int32_t BoneCounter,
                         std::optional<std::int32_t> FrameCount) {
  const WakePlan plan = ReadFields(request, BoneCounter);
  // BuildThreads takes this by reference, and BuildScene needs it afterwards, so the threads have
  // to be built first.
  std::int32_t counter = BoneCounter;
  std::vector<Thread> threads = BuildThreads(plan.LastThreadIndex, plan.Values, counter);
  if (request.Settings.Loop) {
    const std::int32_t period = FrameCount.value_or(
        static_cast<std::int32_t>(LeastLoopPeriod(plan.Values.Divisions, plan.Values.Speed)));
    CheckLoopPeriod(plan, period, std::to_string(period));
    RunLoopedFrames(threads, period, plan.Values.Speed);
    return BuildScene(std::move(threads), plan.SpineDivisions, plan.SpineLength, counter, period);
  }
  // LastKeyFrame stays within the largest 32-bit frame count, so the cast loses nothing.
  const std::int32_t frames = FrameCount.value_or(static_cast<std::int32_t>(
      LastKeyFrame(static_cast<std::int64_t>(threads.size()), plan.Values).value_or(0)));
  RunFrames(threads, frames, plan.Values.Speed);
  return BuildScene(std::move(threads), plan.SpineDivisions, plan.SpineLength, counter, frames);
}

std::string GroupedDigits(std::uint64_t number, std::string_view separator) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes where a multiple of three digits remains: 1234567 is split before the 2 and
    // the 5. The test for 0 keeps 123456 from starting with one.
    if (i != 0 && (digits.size() - i) % 3 == 0) {
      grouped += separator;
    }
    grouped += digits[i];
  }
  return grouped;
}

std::string TooLargeToDrawText(std::uint64_t bones, std::string_view separator) {
  return "Too large to draw: " + GroupedDigits(bones, separator) +
         " bones (the preview draws wakes of up to " + GroupedDigits(kMaxModelBones, separator) +
         ").";
}

std::size_t ThinningStep(const WakeScene& scene, std::size_t mostThreadBones) {
  const std::size_t threadBones =
      scene.BoneCount() - static_cast<std::size_t>(SpineBoneCount(scene.SpineDivisions()));
  const std::size_t most = std::max<std::size_t>(1, mostThreadBones);
  // Rounds up, so 2500 thread bones with room for 1000 give step 3. The step is at least 1 because
  // ChainDrawn takes a remainder by it.
  return std::max<std::size_t>(1, (threadBones + most - 1) / most);
}

}  // namespace wakegen
