#include "generator/GenerationRun.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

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
void ReportProgress(RunHost& host, std::uint64_t done, std::uint64_t total) {
  if (!host.Progress(done, std::max(done, total))) {
    throw RunCancelled{};
  }
}

// From now on, every block of the document tells the host how far the writing has come, of
// about `total` bytes.
void WatchProgress(RunHost& host, TextStream& stream, std::uint64_t total) {
  ReportProgress(host, 0, total);
  stream.SetProgress(
      [&host, total](std::uint64_t written) { ReportProgress(host, written, total); });
}

// The last steps of every document: the caption says it is closing, `close` ends it (and
// commits it), and the caption says it is done.
template <typename Close>
void FinishDocument(RunHost& host, SessionState& session, Close close) {
  host.SetCaption(kClosingCaption);
  host.AwaitClose(close);
  session.OutputStream->SetProgress({});
  host.SetCaption(kDoneCaption);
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

// Writes the figure body. With `framesBeside`, the frames run on a thread of their own while
// it is written: the frames set only the waves' keys and the figure reads only the chains'
// bones. The thread is joined before this returns, also when the figure fails; a failure of
// the frames (no memory for the keys) is the run's.
void WriteFigureBody(std::vector<Thread>& Threads, const Spine& spine, std::int32_t Speed,
                     bool loop, MeshWeights weights, SessionState& session, bool framesBeside) {
  if (!framesBeside) {
    WriteOut(spine, Threads, *session.OutputStream, session.BoneCounter, weights);
    return;
  }
  std::exception_ptr framesFailure;
  {
    std::optional<WorkerThread> frameLoop;
    try {
      frameLoop.emplace([&] {
        try {
          RunWaves(Threads, session.FrameCount, Speed, loop);
        } catch (...) {
          framesFailure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had (the address space is used up): the frames run here.
      RunWaves(Threads, session.FrameCount, Speed, loop);
    }
    WriteOut(spine, Threads, *session.OutputStream, session.BoneCounter, weights);
  }
  if (framesFailure != nullptr) {
    std::rethrow_exception(framesFailure);
  }
}

// Writes the wake as a glTF document: the model of the figure the .an8 document would hold,
// with the spine numbered from BoneCounter on as the .an8 figure numbers it; on one of
// `processors` (0: not known) its pieces are made without threads.
void WriteGltf(RunHost& host, SessionState& session, const std::vector<Thread>& Threads,
               const WakePlan& plan, DocumentFormat format, std::uint32_t processors) {
  const WakeScene scene = BorrowScene(Threads, plan.SpineDivisions, plan.SpineLength,
                                      session.BoneCounter, session.FrameCount);
  GltfSettings settings;
  settings.Format = format;
  settings.FramesPerSecond = host.FramesPerSecond();
  settings.Upright = host.GltfUpright();
  // With one processor the pieces are made in the run's own thread. With more, the usual
  // threads: each hands its pieces on in turn and waits meanwhile, so more threads than
  // processors keep the writing fed (on two processors, two threads took a tenth longer).
  if (processors == 1) {
    settings.WorkerThreads = 1;
  }
  const GltfDocument document(scene, settings);
  // A document that cannot fit on the disk fails now, not after filling it.
  session.OutputStream->EnsureRoom(document.FileBytes());
  WatchProgress(host, *session.OutputStream, document.FileBytes());

  host.SetCaption(kWritingCaption);
  for (std::int64_t i = 0; i < SpineBoneCount(plan.SpineDivisions); ++i) {
    TakeBoneNumber(session.BoneCounter);
  }
  document.Write(*session.OutputStream);
  FinishDocument(host, session, [&] { session.OutputStream->Close(); });
}

// Writes the wake as the Anim8or project: with the mesh, the object chunk first and then the
// figure, whose frames may run beside it where there is more than one processor; then the
// sequence.
void WriteAn8(RunHost& host, SessionState& session, std::vector<Thread>& Threads,
              const WakePlan& plan, const Spine& spine, bool mesh, bool loop,
              std::uint32_t processors) {
  const MeshWeights weights = mesh ? MeshWeights::PlacedThreadBones : MeshWeights::UpToRoot;
  WaveSchedule schedule = ScheduleWaves(static_cast<std::int64_t>(Threads.size()),
                                        session.FrameCount, plan.Values.Speed);
  if (loop) {
    schedule.Pairs = PairsThatCanStart(static_cast<std::int64_t>(Threads.size()));
  }
  const double leastBytes = LeastDocumentBytes(Threads, plan.SpineDivisions, session.BoneCounter,
                                               2 * schedule.Pairs, weights);
  // The mesh is made from the waves' keys, so with the mesh the frames run first; on one
  // processor a thread for them would only take turns with the figure's.
  const bool framesBeside = !mesh && leastBytes >= kFramesBesideFrom && processors != 1;
  if (!framesBeside) {
    RunWaves(Threads, session.FrameCount, plan.Values.Speed, loop);
  }
  std::optional<WakeSurface> surface;
  if (mesh) {
    surface = BorrowScene(Threads, plan.SpineDivisions, plan.SpineLength, session.BoneCounter,
                          session.FrameCount)
                  .Surface();
  }
  const double meshBytes = surface ? LeastMeshBytes(*surface) : 0;
  // A document that cannot fit on the disk fails now, not after filling it.
  session.OutputStream->EnsureRoom(static_cast<std::uint64_t>(leastBytes + meshBytes));
  WatchProgress(host, *session.OutputStream,
                static_cast<std::uint64_t>(
                    ExpectedDocumentBytes(Threads, plan.SpineDivisions, session.BoneCounter,
                                          session.FrameCount, schedule, weights) +
                    meshBytes));

  host.SetCaption(kWritingCaption);
  if (surface) {
    WriteMeshObject(*surface, *session.OutputStream);
    WriteFigureOpen(session);
  }
  WriteFigureBody(Threads, spine, plan.Values.Speed, loop, weights, session, framesBeside);
  WriteSequence(Threads, session);
  FinishDocument(host, session, [&] { CloseDocument(session); });
}

void Generate(RunHost& host, SessionState& session) {
  // With the mesh, the document starts with the object chunk, so the figure opens later.
  const bool mesh = host.WriteMesh();
  DocumentFormat format = DocumentFormat::An8;
  const WakePlan plan = PlanWake(
      host, session.BoneCounter,
      [&] {
        format = OpenDocument(host, session, !mesh);
        return format;
      },
      mesh);
  Spine spine;
  spine.Init(plan.SpineDivisions, plan.SpineLength);

  host.SetCaption(kCreatingCaption);
  const std::optional<std::string> frames = host.InputBox(kFramesPrompt);
  if (!frames.has_value()) {
    throw RunCancelled{};
  }
  session.FrameCount = StrictInteger(*frames, kFrameCountName);
  const bool loop = host.Loop();
  if (loop) {
    CheckLoopPeriod(plan, session.FrameCount, *frames);
  }
  // The threads are built once the frame count is known good, so that a bad one fails at once
  // however large the wake; the spine does not number bones, so the numbering is the same.
  std::vector<Thread> Threads =
      BuildThreads(plan.LastThreadIndex, plan.Values, session.BoneCounter);
  // Asked once: the host may read the system's files for it. On one processor a writing thread
  // would only take turns with the one filling the blocks.
  const std::uint32_t processors = host.Processors();
  if (processors == 1) {
    session.OutputStream->WriteInOneThread();
  }

  if (format != DocumentFormat::An8) {
    // A glTF document always carries the surface, skinned, so its keys are needed first.
    RunWaves(Threads, session.FrameCount, plan.Values.Speed, loop);
    WriteGltf(host, session, Threads, plan, format, processors);
  } else {
    WriteAn8(host, session, Threads, plan, spine, mesh, loop, processors);
  }
}

}  // namespace

RunOutcome RunGeneration(RunHost& host, SessionState& session) {
  const std::int32_t counterBefore = session.BoneCounter;
  // An unfinished document is dropped, so the target file stays as it was.
  const auto abandon = [&] {
    session.OutputStream.reset();
    session.BoneCounter = counterBefore;
    host.SetCaption(kIdleCaption);
  };
  try {
    Generate(host, session);
    return RunOutcome::Written;
  } catch (const RunCancelled&) {
    abandon();
    return RunOutcome::Cancelled;
  } catch (const RunError& error) {
    abandon();
    host.ReportFailure(error.what());
  } catch (const std::exception& error) {
    abandon();
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
                             dynamic_cast<const std::length_error*>(&error) != nullptr;
    host.ReportFailure(outOfMemory
                           ? RunError(ErrorKind::TooLarge, "not enough memory for this run").what()
                           : error.what());
  }
  return RunOutcome::Failed;
}

}  // namespace wakegen
