#include "generator/GenerationRun.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "an8/Figure.h"
#include "an8/MeshObject.h"
#include "animation/FrameLoop.h"
#include "generator/Conversions.h"
#include "generator/SizeChecks.h"
#include "generator/WakeBuild.h"
#include "gltf/GltfDocument.h"
#include "output/BoneNumbers.h"
#include "output/RunError.h"
#include "output/WorkerThread.h"
#include "scene/WakeScene.h"
#include "skeleton/Spine.h"

namespace wakegen {

namespace {

// Tells the host how far the writing has come; a host that says stop cancels the run.
void ReportProgress(RunReports& host, std::uint64_t done, std::uint64_t total) {
  if (!host.Progress(done, std::max(done, total))) {
    throw RunCancelled{};
  }
}

// From now on, every block of the document tells the host how far the writing has come, of
// about `total` bytes.
void WatchProgress(RunReports& host, TextStream& stream, std::uint64_t total) {
  ReportProgress(host, 0, total);
  stream.SetProgress(
      [&host, total](std::uint64_t written) { ReportProgress(host, written, total); });
}

// The last steps of every document: the caption says it is closing, `close` ends it (and
// commits it), and the caption says it is done.
template <typename Close>
void FinishDocument(RunReports& reports, TextStream& stream, Close close) {
  reports.SetCaption(kClosingCaption);
  reports.AwaitClose(close);
  stream.SetProgress({});
  reports.SetCaption(kDoneCaption);
}

// Runs the frames of the document: once over FrameCount frames, or as one period of a loop.
void RunWaves(std::vector<Thread>& Threads, std::int32_t FrameCount, std::int32_t Speed,
              bool loop) {
  if (loop) {
    RunLoopedFrames(Threads, FrameCount, Speed);
  } else {
    RunFrames(Threads, FrameCount, Speed);
  }
}

// Below this many bytes of document, a thread for the frames costs more time than it saves.
constexpr double kFramesBesideFrom = 4 << 20;

// What one document's writing needs besides the wake: its settings, its frame count, and
// where the bone numbers go on.
struct DocumentRun {
  RunReports& Reports;
  const RunSettings& Settings;
  TextStream& Stream;
  std::int32_t FrameCount;
  std::int32_t& BoneCounter;
  std::uint32_t Processors;  // 0: not known
};

// Writes the figure body. With `framesBeside`, the frames run on a thread of their own while
// it is written: the frames set only the waves' keys and the figure reads only the chains'
// bones. The thread is joined before this returns, also when the figure fails; a failure of
// the frames (no memory for the keys) is the run's.
void WriteFigureBody(const DocumentRun& run, std::vector<Thread>& Threads, const Spine& spine,
                     std::int32_t Speed, MeshWeights weights, bool framesBeside) {
  if (!framesBeside) {
    WriteOut(spine, Threads, run.Stream, run.BoneCounter, weights);
    return;
  }
  WorkBeside frames([&] { RunWaves(Threads, run.FrameCount, Speed, run.Settings.Loop); });
  WriteOut(spine, Threads, run.Stream, run.BoneCounter, weights);
  frames.Join();
}

// Writes the wake as a glTF document: the model of the figure the .an8 document would hold,
// with the spine numbered from BoneCounter on as the .an8 figure numbers it; on one processor
// its pieces are made without threads.
void WriteGltf(const DocumentRun& run, const std::vector<Thread>& Threads, const WakePlan& plan,
               DocumentFormat format) {
  const WakeScene scene =
      BorrowScene(Threads, plan.SpineDivisions, plan.SpineLength, run.BoneCounter, run.FrameCount);
  GltfSettings settings;
  settings.Format = format;
  settings.FramesPerSecond = run.Settings.FramesPerSecond;
  settings.Upright = run.Settings.Upright;
  // With one processor the pieces are made in the run's own thread. With more, the usual
  // threads: each hands its pieces on in turn and waits meanwhile, so more threads than
  // processors keep the writing fed (on two processors, two threads took a tenth longer).
  if (run.Processors == 1) {
    settings.WorkerThreads = 1;
  }
  const GltfDocument document(scene, settings);
  // A document that cannot fit on the disk fails now, not after filling it.
  run.Stream.EnsureRoom(document.FileBytes());
  WatchProgress(run.Reports, run.Stream, document.FileBytes());

  run.Reports.SetCaption(kWritingCaption);
  for (std::int64_t i = 0; i < SpineBoneCount(plan.SpineDivisions); ++i) {
    TakeBoneNumber(run.BoneCounter);
  }
  document.Write(run.Stream);
  FinishDocument(run.Reports, run.Stream, [&] { run.Stream.Close(); });
}

// Writes the wake as the Anim8or project: with the mesh, the object chunk first and then the
// figure, whose frames may run beside it where there is more than one processor; then the
// sequence.
void WriteAn8(const DocumentRun& run, std::vector<Thread>& Threads, const WakePlan& plan) {
  const bool mesh = run.Settings.Mesh;
  const bool loop = run.Settings.Loop;
  const MeshWeights weights = mesh ? MeshWeights::PlacedThreadBones : MeshWeights::UpToRoot;
  WaveSchedule schedule =
      ScheduleWaves(static_cast<std::int64_t>(Threads.size()), run.FrameCount, plan.Values.Speed);
  if (loop) {
    schedule.Pairs = PairsThatCanStart(static_cast<std::int64_t>(Threads.size()));
  }
  const double leastBytes = LeastDocumentBytes(Threads, plan.SpineDivisions, run.BoneCounter,
                                               2 * schedule.Pairs, weights);
  // The mesh is made from the waves' keys, so with the mesh the frames run first; on one
  // processor a thread for them would only take turns with the figure's.
  const bool framesBeside = !mesh && leastBytes >= kFramesBesideFrom && run.Processors != 1;
  if (!framesBeside) {
    RunWaves(Threads, run.FrameCount, plan.Values.Speed, loop);
  }
  std::optional<WakeSurface> surface;
  if (mesh) {
    surface =
        BorrowScene(Threads, plan.SpineDivisions, plan.SpineLength, run.BoneCounter, run.FrameCount)
            .Surface();
  }
  const double meshBytes = surface ? LeastMeshBytes(*surface) : 0;
  // A document that cannot fit on the disk fails now, not after filling it.
  run.Stream.EnsureRoom(static_cast<std::uint64_t>(leastBytes + meshBytes));
  WatchProgress(run.Reports, run.Stream,
                static_cast<std::uint64_t>(ExpectedDocumentBytes(Threads, plan.SpineDivisions,
                                                                 run.BoneCounter, run.FrameCount,
                                                                 schedule, weights) +
                                           meshBytes));

  run.Reports.SetCaption(kWritingCaption);
  if (surface) {
    WriteMeshObject(*surface, run.Stream);
  }
  WriteFigureOpen(run.Stream);
  Spine spine;
  spine.Init(plan.SpineDivisions, plan.SpineLength);
  WriteFigureBody(run, Threads, spine, plan.Values.Speed, weights, framesBeside);
  WriteSequence(Threads, run.FrameCount, run.Stream);
  FinishDocument(run.Reports, run.Stream, [&] { CloseDocument(run.Stream); });
}

}  // namespace

std::int32_t ReadFrameCount(const WakePlan& plan, const RunSettings& settings,
                            const std::string& answer) {
  const std::int32_t frameCount = StrictInteger(answer, kFrameCountName);
  if (settings.Loop) {
    CheckLoopPeriod(plan, frameCount, answer);
  }
  return frameCount;
}

void WriteDocument(RunReports& reports, SessionState& session, const RunSettings& settings,
                   Target& target, const WakePlan& plan, std::int32_t FrameCount,
                   std::uint32_t processors) {
  // The threads are built once the frame count is known good, so that a bad one fails at once
  // however large the wake.
  std::vector<Thread> threads =
      BuildThreads(plan.LastThreadIndex, plan.Values, session.BoneCounter);
  // On one processor a writing thread would only take turns with the one filling the blocks.
  if (processors == 1) {
    target.Stream->WriteInOneThread();
  }
  const DocumentRun run{reports,   settings, *target.Stream, FrameCount, session.BoneCounter,
                        processors};
  if (target.Format != DocumentFormat::An8) {
    // A glTF document always carries the surface, skinned, so its keys are needed first.
    RunWaves(threads, FrameCount, plan.Values.Speed, settings.Loop);
    WriteGltf(run, threads, plan, target.Format);
  } else {
    WriteAn8(run, threads, plan);
  }
  session.LastWritten = WrittenDocument{target.Path, FrameCount, target.Stream->BytesWritten(),
                                        target.Stream->LinesWritten()};
}

RunInSteps::RunInSteps(RunRequest request, RunHost& host, SessionState& session)
    : request_(std::move(request)), host_(host), session_(session) {}

bool RunInSteps::Step(const std::function<void()>& step) {
  if (outcome_.has_value()) {
    return false;  // the run has ended
  }
  const std::int32_t counterBefore = session_.BoneCounter;
  // An unfinished document is dropped, so the target file stays as it was.
  const auto abandon = [&] {
    target_.reset();
    session_.BoneCounter = counterBefore;
    host_.SetCaption(kIdleCaption);
  };
  try {
    step();
    return true;
  } catch (const RunCancelled&) {
    abandon();
    outcome_ = RunOutcome::Cancelled;
  } catch (const std::exception& error) {
    abandon();
    host_.ReportFailure(FailureMessage(error));
    outcome_ = RunOutcome::Failed;
  }
  return false;
}

bool RunInSteps::Begin() {
  return Step([&] {
    ReadThreadCount(request_);
    if (session_.FileSystem == nullptr) {
      session_.FileSystem = host_.CreateFileSystem();
    }
  });
}

bool RunInSteps::TakePath(const std::optional<std::string>& path) {
  return Step([&] {
    if (!path.has_value()) {
      throw RunCancelled{};
    }
    target_ = OpenTarget(session_, request_.Settings, *path);
    plan_ = ReadFields(request_, session_.BoneCounter, target_->Format, request_.Settings.Mesh);
    host_.SetCaption(kCreatingCaption);
  });
}

std::optional<std::int64_t> RunInSteps::Offer() const {
  return plan_ ? FrameOffer(*plan_, request_.Settings.Loop) : std::nullopt;
}

bool RunInSteps::TakeFrameCount(const std::optional<std::string>& answer) {
  return Step([&] {
    if (!answer.has_value()) {
      throw RunCancelled{};
    }
    if (!target_ || !plan_) {
      throw std::logic_error("the frame count was taken before the path");
    }
    WriteDocument(host_, session_, request_.Settings, *target_, *plan_,
                  ReadFrameCount(*plan_, request_.Settings, *answer), request_.Processors);
    target_.reset();
    outcome_ = RunOutcome::Written;
  });
}

RunOutcome RunGeneration(const RunRequest& request, RunHost& host, SessionState& session) {
  RunInSteps run(request, host, session);
  // Each prompt is shown only when the steps before it went through.
  if (run.Begin() && run.TakePath(host.AskPath())) {
    run.TakeFrameCount(host.AskFrameCount(run.Offer()));
  }
  return *run.Outcome();  // every way through the steps above ends the run
}

}  // namespace wakegen
