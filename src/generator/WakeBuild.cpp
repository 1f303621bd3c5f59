/*
 * Turns the texts of a run request into a checked WakePlan, and the plan into the array of
 * numbered, paired threads. ReadFields converts the texts in a fixed order and ends with
 * CheckWakeSize, so a bad or oversized request fails before BuildThreads allocates anything.
 * FrameOffer and CheckLoopPeriod work from the finished plan, one suggesting a frame count and the
 * other rejecting a loop period that is too short.
 */
#include "generator/WakeBuild.h"

#include "animation/FrameLoop.h"
#include "generator/Conversions.h"
#include "generator/Fields.h"
#include "generator/RunHost.h"
#include "generator/SizeChecks.h"
#include "generator/WakeSummary.h"
#include "output/RunError.h"

namespace wakegen {

std::int32_t LastThreadIndexFrom(std::string_view spineLengthText) {
  const std::string_view label = FieldLabel(Field::SpineLength);
  // Doubling comes before rounding, so half units count: "2.5" becomes 5.0 and gives last index 5,
  // which is six threads.
  const double doubled = StrictDouble(spineLengthText, label) * 2.0;
  const std::int32_t lastThreadIndex = RoundToInt32(doubled, spineLengthText, label);
  // Zero passes and means one thread, which has no partner and so gets pair number 0.
  if (lastThreadIndex < 0) {
    FailField(ErrorKind::SubscriptOutOfRange, label, spineLengthText,
              "gives no threads (the last thread index would be " +
                  std::to_string(lastThreadIndex) + ")");
  }
  return lastThreadIndex;
}

ThreadValues ThreadValuesFrom(const RunRequest& request) {
  const bool strict = request.Settings.Strict;
  const auto read = [&](Field field) {
    const std::string& text = request.Text(field);
    return strict ? StrictInteger(text, FieldLabel(field))
                  : LeadingInteger(text, FieldLabel(field));
  };
  ThreadValues values;
  values.Divisions = read(Field::ThrDiv);
  values.Length = read(Field::ThrLen);
  values.Speed = read(Field::Speed);
  // Zero divisions pass: such a chain sets no keys, and LastKeyFrame returns nothing for it.
  if (values.Divisions < 0) {
    FailField(ErrorKind::SubscriptOutOfRange, FieldLabel(Field::ThrDiv),
              request.Text(Field::ThrDiv), "gives a chain without bones");
  }
  return values;
}

void CheckWakeSize(const WakePlan& plan, std::int32_t BoneCounter, const MemoryLimit& memoryBudget,
                   DocumentFormat format, bool mesh) {
  // The order decides which failure is reported when a wake breaks several limits: bone numbers
  // first, then memory, then the glTF size.
  CheckBoneNumbers(BoneCounter, plan.Bones());
  CheckSkeletonFits(plan.Threads(), plan.BonesPerThread(), memoryBudget, false, format,
                    plan.SpineBones(), mesh);
  CheckGltfSize(plan.Threads(), plan.BonesPerThread(), plan.SpineBones(), format);
}

std::int32_t ReadThreadCount(const RunRequest& request) {
  const std::int32_t lastThreadIndex = LastThreadIndexFrom(request.Text(Field::SpineLength));
  // Before the path prompt only the thread count is known: every chain has at least one bone.
  CheckSkeletonFits(std::int64_t{lastThreadIndex} + 1, 1, request.Budget, true);
  return lastThreadIndex;
}

WakePlan ReadFields(const RunRequest& request, std::int32_t BoneCounter, DocumentFormat format,
                    bool mesh) {
  WakePlan plan;
  plan.LastThreadIndex = ReadThreadCount(request);
  plan.SpineDivisions = StrictInteger(request.Text(Field::SpineDivs), FieldLabel(Field::SpineDivs));
  // The same text was already read as a double for the thread count; here it has to convert as an
  // integer too, or the run fails.
  plan.SpineLength =
      StrictInteger(request.Text(Field::SpineLength), FieldLabel(Field::SpineLength));
  plan.Values = ThreadValuesFrom(request);
  CheckWakeSize(plan, BoneCounter, request.Budget, format, mesh);
  return plan;
}

std::optional<std::int64_t> FrameOffer(const WakePlan& plan, bool loop) {
  if (loop) {
    return LeastLoopPeriod(plan.Values.Divisions, plan.Values.Speed);
  }
  return LastKeyFrame(plan.Threads(), plan.Values);
}

void CheckLoopPeriod(const WakePlan& plan, std::int32_t FrameCount, std::string_view frameText) {
  const bool waves = PairsThatCanStart(plan.Threads()) > 0;
  // Without a pair that can start there is no wave to wait for, but the period must still be at
  // least 1, so 0 fails either way.
  const std::int64_t least = waves ? LeastLoopPeriod(plan.Values.Divisions, plan.Values.Speed) : 1;
  if (FrameCount < least) {
    const std::string frames = std::to_string(least);
    FailField(ErrorKind::SubscriptOutOfRange, kFrameCountName, frameText,
              "is too short for a loop: one wave takes " + frames +
                  " frames to run down the longest thread, so a loop needs at least " + frames +
                  " frames");
  }
}

std::vector<Thread> BuildThreads(std::int32_t lastThreadIndex, const ThreadValues& values,
                                 std::int32_t& BoneCounter) {
  // The index must not be negative. Widening it before adding 1 keeps the largest 32-bit index
  // from overflowing.
  std::vector<Thread> threads(static_cast<std::size_t>(lastThreadIndex) + 1);
  for (Thread& thread : threads) {
    // The threads share one counter, so the order of this loop fixes which bone numbers each chain
    // gets.
    thread.Init(values.Divisions, values.Length, values.Speed, BoneCounter);
  }
  for (std::size_t i = 0; i < threads.size(); ++i) {
    threads[i].AttachedTo = PairNumberOf(static_cast<std::int64_t>(i), lastThreadIndex);
  }
  return threads;
}

std::int32_t PairNumberOf(std::int64_t index, std::int32_t lastThreadIndex) {
  const std::int64_t firstOfPair = index - index % 2;
  // The pair counts when its second thread exists. With last index 4, threads 2 and 3 get 2 / 2 +
  // 1 = 2, while thread 4 would need thread 5 and gets 0.
  return firstOfPair + 1 <= lastThreadIndex ? static_cast<std::int32_t>(index / 2 + 1) : 0;
}

}  // namespace wakegen
