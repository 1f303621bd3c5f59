// The page's way into the core: the same run the window and wakegen-cli make, with the field
// texts and the prompts' answers the page collected, writing into memory: whole (generate), or a
// step at a time with the page's prompts between the steps (startRun, answerPath, answerFrames).
// The session lives as long as the module, so the bone numbering goes on from one run to the next.

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/DocumentProcedures.h"
#include "generator/Fields.h"
#include "generator/GenerationRun.h"
#include "generator/RunHost.h"
#include "generator/SessionState.h"
#include "generator/WakeModel.h"
#include "generator/WakeSummary.h"
#include "generator/WindowTexts.h"
#include "output/DocumentFormat.h"
#include "output/RunError.h"
#include "scene/SceneBone.h"
#include "scene/WakeScene.h"
#include "skeleton/Thread.h"
#include "web/PageFileSystem.h"

namespace wakegen {

namespace {

using emscripten::val;

// The page's options of a run (the mesh, Loop, a glTF kept upright); a missing one is off.
RunSettings SettingsOf(const val& options) {
  const auto flag = [&](const char* name) {
    return options.hasOwnProperty(name) && options[name].as<bool>();
  };
  RunSettings settings;
  settings.Mesh = flag("mesh");
  settings.Loop = flag("loop");
  settings.Upright = flag("upright");
  return settings;
}

// The module is built without threads: the run makes every piece in its own.
constexpr std::uint32_t kPageProcessors = 1;

// A 32-bit WebAssembly module addresses 4 GiB at most, less what is allocated already.
MemoryLimit PageBudget() {
  constexpr std::uint64_t kAddressable = std::uint64_t{1} << 32;
  const std::uint64_t held = static_cast<std::uint64_t>(mallinfo().uordblks);
  return {held < kAddressable ? kAddressable - held : 0, "of memory available to the page"};
}

// A request with `settings` in the page's memory and on its one processor, the fields at their
// initial texts.
RunRequest PageRequest(const RunSettings& settings) {
  RunRequest request;
  request.Settings = settings;
  request.Budget = PageBudget();
  request.Processors = kPageProcessors;
  return request;
}

// The five field texts in the window's order (a missing one keeps its initial text) with the
// page's options: what a run or a summary reads.
RunRequest RequestOf(const val& texts, const val& options) {
  RunRequest request = PageRequest(SettingsOf(options));
  const auto count = std::min(texts["length"].as<std::size_t>(), kFieldCount);
  for (std::size_t i = 0; i < count; ++i) {
    request.Texts[i] = texts[i].as<std::string>();
  }
  return request;
}

std::optional<std::string> AnswerOf(const val& answer) {
  if (answer.isNull() || answer.isUndefined()) {
    return std::nullopt;
  }
  return answer.as<std::string>();
}

// The module's one session, as the window has one: its last document stays in memory until the
// page takes it.
struct PageSession {
  std::shared_ptr<PageDocument> Written = std::make_shared<PageDocument>();
  // Who takes the parts of the document being written: the listener of the run under way.
  std::shared_ptr<PartTaker> TakePart = std::make_shared<PartTaker>();
  SessionState Session;
};

// The page as the host of a run: the prompts' answers it was given (none: the user cancelled
// that prompt), and the listener it tells the captions, the progress and the parts.
class PageHost : public RunHost {
 public:
  PageHost(PageSession& page, std::optional<std::string> path, std::optional<std::string> frames)
      : page_(page), path_(std::move(path)), frames_(std::move(frames)) {}

  // Whom the next steps tell the captions, the progress and, when it has `part(bytes)`, the
  // document's parts as they are written (`bytes` a view into the module's memory, valid during
  // the call only: copy it).
  void Listen(const val& listener) {
    listener_ = listener;
    *page_.TakePart = PartTaker{};
    if (listener.hasOwnProperty("part")) {
      *page_.TakePart = [listener](std::string_view part) {
        listener.call<void>("part",
                            val(emscripten::typed_memory_view(
                                part.size(), reinterpret_cast<const unsigned char*>(part.data()))));
      };
    }
  }

  std::optional<std::string> AskPath() override { return path_; }
  std::optional<std::string> AskFrameCount(std::optional<std::int64_t>) override { return frames_; }
  void SetCaption(std::string_view caption) override {
    if (listener_.hasOwnProperty("caption")) {
      listener_.call<void>("caption", std::string(caption));
    }
  }
  void ReportFailure(std::string_view message) override { failure_ = message; }
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<PageFileSystem>(page_.Written, page_.TakePart);
  }
  bool Progress(std::uint64_t done, std::uint64_t total) override {
    if (!listener_.hasOwnProperty("progress")) {
      return true;
    }
    return listener_.call<bool>("progress", static_cast<double>(done), static_cast<double>(total));
  }

  const std::string& Failure() const { return failure_; }

 private:
  PageSession& page_;
  std::optional<std::string> path_;
  std::optional<std::string> frames_;
  val listener_ = val::object();
  std::string failure_;
};

PageSession& TheSession() {
  static PageSession session;
  return session;
}

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Written:
      return "written";
    case RunOutcome::Cancelled:
      return "cancelled";
    case RunOutcome::Failed:
      break;
  }
  return "failed";
}

// Whatever a listener throws is JavaScript's, which the run cannot catch: it passes through,
// and on its way the session is put back as after a failed run, the unfinished document
// dropped and the numbering where it stood.
class PutBackUnlessReturned {
 public:
  explicit PutBackUnlessReturned(PageSession& page)
      : page_(page), counter_(page.Session.BoneCounter) {}
  PutBackUnlessReturned(const PutBackUnlessReturned&) = delete;
  PutBackUnlessReturned& operator=(const PutBackUnlessReturned&) = delete;
  ~PutBackUnlessReturned() {
    if (!returned_) {
      page_.Session.BoneCounter = counter_;
      *page_.TakePart = PartTaker{};
      *page_.Written = PageDocument{};
    }
  }
  void Returned() { returned_ = true; }

 private:
  PageSession& page_;
  std::int32_t counter_;
  bool returned_ = false;
};

// What a run that ended tells the page: {outcome, message, path, size, parts, handedParts,
// lines (of a text document)}.
// The written document stays in the module, in parts (DocumentPart, ReleasePart, Release),
// unless the listener had `part(bytes)`: then a document written whole is all the parts handed
// (`handedParts`); after any other outcome, drop them.
val EndOf(const PageSession& page, RunOutcome outcome, const std::string& failure) {
  *page.TakePart = PartTaker{};
  val result = val::object();
  result.set("outcome", std::string(OutcomeName(outcome)));
  result.set("message", failure);
  if (outcome == RunOutcome::Written) {
    result.set("path", page.Written->Path);
    result.set("size", static_cast<double>(page.Written->Size));
    result.set("parts", static_cast<double>(page.Written->Parts.size()));
    result.set("handedParts", static_cast<double>(page.Written->HandedParts));
    // A text document's lines, as the window says them after a run: the stream's, when that
    // stream wrote all of the document.
    const std::optional<WrittenDocument>& written = page.Session.LastWritten;
    if (written.has_value() && written->Bytes == page.Written->Size && written->Lines > 0) {
      result.set("lines", static_cast<double>(written->Lines));
    }
  }
  return result;
}

// One whole run of `request` with the prompts' answers `path` and `frames`: see EndOf.
val RunOnce(PageSession& page, const RunRequest& request, std::optional<std::string> path,
            std::optional<std::string> frames, const val& listener) {
  *page.Written = PageDocument{};
  PageHost host(page, std::move(path), std::move(frames));
  host.Listen(listener);
  PutBackUnlessReturned putBack(page);
  const RunOutcome outcome = RunGeneration(request, host, page.Session);
  putBack.Returned();
  return EndOf(page, outcome, host.Failure());
}

// One run with `request` = {texts, path, frames, mesh, loop, upright}, the prompts answered
// from it (null: cancelled there): see EndOf.
val Generate(const val& request, const val& listener) {
  return RunOnce(TheSession(), RequestOf(request["texts"], request), AnswerOf(request["path"]),
                 AnswerOf(request["frames"]), listener);
}

// The run the page takes a step at a time, asking its prompts between the steps.
struct StagedRun {
  std::unique_ptr<PageHost> Host;
  std::unique_ptr<RunInSteps> Steps;
};

StagedRun& TheStagedRun() {
  static StagedRun run;
  return run;
}

// What the page's Generate starts a run with: the five field texts in the window's order and
// the page's options (a value_object: every member is given).
struct PageRunRequest {
  FieldTexts Texts;
  bool Mesh = false;
  bool Loop = false;
  bool Upright = false;
};

// What a step tells the page. When the run goes on: `outcome` the prompt it asks next ("path"
// or "frames"), `message` ""; with "frames", `offer` is what the frame prompt starts with when
// `hasOffer` (a wave sets a key). When the step ended the run: `outcome` as Generate's
// ("cancelled" or "failed") and `message`, and the run is over.
struct StepReply {
  std::string Outcome;
  std::string Message;
  bool HasOffer = false;
  double Offer = 0;
};

StepReply ReplyOf(bool goesOn, const char* next) {
  StagedRun& run = TheStagedRun();
  StepReply reply{goesOn ? next : OutcomeName(*run.Steps->Outcome()), run.Host->Failure()};
  if (goesOn && run.Steps->Offer().has_value()) {
    reply.HasOffer = true;
    reply.Offer = static_cast<double>(*run.Steps->Offer());
  }
  if (!goesOn) {
    run = StagedRun{};
  }
  return reply;
}

// The page's Generate, first step: starts a run of `request` with the checks before the path
// prompt. A run still under way is dropped. See StepReply.
StepReply StartRun(const PageRunRequest& request, const val& listener) {
  PageSession& page = TheSession();
  StagedRun& run = TheStagedRun();
  run = StagedRun{};
  *page.Written = PageDocument{};
  run.Host = std::make_unique<PageHost>(page, std::nullopt, std::nullopt);
  run.Host->Listen(listener);
  RunSettings settings;
  settings.Mesh = request.Mesh;
  settings.Loop = request.Loop;
  settings.Upright = request.Upright;
  RunRequest runRequest = PageRequest(settings);
  runRequest.Texts = request.Texts;
  run.Steps = std::make_unique<RunInSteps>(std::move(runRequest), *run.Host, page.Session);
  return ReplyOf(run.Steps->Begin(), "path");
}

// What a step asked for with no run under way says: the page's own fault.
std::string NoRunUnderWay() { return FailureMessage(std::logic_error("no run is under way")); }

// The second step: the path prompt's answer (null: cancelled); the target is opened and the rest
// of the fields read. See StepReply.
StepReply AnswerPath(const val& path, const val& listener) {
  StagedRun& run = TheStagedRun();
  if (run.Steps == nullptr) {
    return {"failed", NoRunUnderWay()};
  }
  run.Host->Listen(listener);
  return ReplyOf(run.Steps->TakePath(AnswerOf(path)), "frames");
}

// The last step: the frame prompt's answer (null: cancelled); the document is written. The
// result is Generate's (see EndOf).
val AnswerFrames(const val& frames, const val& listener) {
  PageSession& page = TheSession();
  StagedRun& run = TheStagedRun();
  if (run.Steps == nullptr) {
    return EndOf(page, RunOutcome::Failed, NoRunUnderWay());
  }
  run.Host->Listen(listener);
  PutBackUnlessReturned putBack(page);
  struct EndsTheRun {
    StagedRun& Run;
    ~EndsTheRun() { Run = StagedRun{}; }
  } ends{run};
  run.Steps->TakeFrameCount(AnswerOf(frames));
  putBack.Returned();
  return EndOf(page, *run.Steps->Outcome(), run.Host->Failure());
}

// Part `index` of the document `page`'s last run wrote, as a view into the module's memory:
// valid until the next call into the module that allocates or frees.
val PartOf(const PageSession& page, double index) {
  const std::vector<std::string>& parts = page.Written->Parts;
  if (!(index >= 0 && index < static_cast<double>(parts.size()))) {
    return val::null();
  }
  const std::string& part = parts[static_cast<std::size_t>(index)];
  return val(emscripten::typed_memory_view(part.size(),
                                           reinterpret_cast<const unsigned char*>(part.data())));
}

val DocumentPart(double index) { return PartOf(TheSession(), index); }

// Lets part `index` go once the page has copied it; the others stay where they are.
void ReleasePart(double index) {
  std::vector<std::string>& parts = TheSession().Written->Parts;
  if (index >= 0 && index < static_cast<double>(parts.size())) {
    std::string().swap(parts[static_cast<std::size_t>(index)]);
  }
}

// Drops the whole last document.
void Release() { *TheSession().Written = PageDocument{}; }

// The wake `texts` would make with the page's `options` (Loop adds its least period), without a
// prompt: {text, unplaced, lastKeyFrame, bones, depth (the longest chain's bones)} or
// {error}; `unplaced` (the threads the figure leaves out) only for wakes whose model is built.
val Summary(const val& texts, double boneCounter, const val& options) {
  const RunRequest request = RequestOf(texts, options);
  val result = val::object();
  try {
    const WakeSummary summary = Summarize(request, static_cast<std::int32_t>(boneCounter));
    result.set("text", SummaryText(summary));
    result.set("bones", static_cast<double>(summary.Bones));
    // The longest chain from the root: the spine, then a thread.
    result.set("depth", static_cast<double>(summary.SpineBones + summary.BonesPerThread));
    if (static_cast<std::uint64_t>(summary.Bones) > kMaxModelBones) {
      // What the preview says instead of drawing it, its digits grouped as the page groups them.
      result.set("tooLargeText",
                 TooLargeToDrawText(static_cast<std::uint64_t>(summary.Bones), ","));
    } else {
      result.set(
          "unplaced",
          UnplacedText(
              BuildWakeModel(request, static_cast<std::int32_t>(boneCounter)).UnplacedThreads()));
    }
    if (summary.LastKeyFrame.has_value()) {
      result.set("lastKeyFrame", static_cast<double>(*summary.LastKeyFrame));
    }
    // What the frame prompt offers with Loop: the shortest period a loop of this wake takes.
    result.set("leastLoopPeriod",
               static_cast<double>(LeastLoopPeriod(
                   static_cast<std::int32_t>(summary.BonesPerThread - 1), summary.Speed)));
  } catch (const std::exception& error) {
    result.set("error", SummaryFailureMessage(error));
  }
  return result;
}

// What a glTF of the wake `texts` would hold, as the summary line says it once the last
// document written was a glTF: "202 joints in 1 skin; ..." ("" when the texts fail).
std::string GltfSummaryText(const val& texts, double boneCounter) {
  const RunRequest request = RequestOf(texts, val::object());
  try {
    const auto counter = static_cast<std::int32_t>(boneCounter);
    const WakeSummary summary = Summarize(request, counter);
    return GltfText(summary, SummarizeGltf(BuildWakeModel(request, counter),
                                           request.Settings.FramesPerSecond, false));
  } catch (const std::exception&) {
    // The summary line tells what went wrong already.
  }
  return {};
}

// The preview's session, apart from the page's.
PageSession& ThePreview() {
  static PageSession preview;
  return preview;
}

// The wake as a .glb for the preview, written by a run of its own that starts numbering at
// `boneCounter` and leaves the page's session alone: {outcome, message, size, parts}; the
// bytes by PreviewPart.
val Preview(const val& texts, double boneCounter, const std::string& frames, const val& options) {
  PageSession& preview = ThePreview();
  preview.Session.BoneCounter = static_cast<std::int32_t>(boneCounter);
  RunRequest request = RequestOf(texts, options);
  request.Settings.Mesh = false;
  return RunOnce(preview, request, "preview.glb", frames, val::object());
}

// The preview's document, part by part (see DocumentPart).
val PreviewPart(double index) { return PartOf(ThePreview(), index); }

// The model of a wake too large for the preview's document, kept while its texts and options
// stay the same, so that playing it poses the same model frame after frame.
struct LinesModel {
  FieldTexts Texts;
  std::int32_t BoneCounter = 0;
  bool Loop = false;
  std::optional<WakeScene> Scene;
  std::int32_t Frames = 0;  // the last frame the preview plays
  std::vector<BonePose> Poses;
};

LinesModel& TheLinesModel() {
  static LinesModel model;
  return model;
}

// Lets the model of the lines go once the preview no longer draws them.
void ReleaseLines() { TheLinesModel() = LinesModel{}; }

// The bones of the wake `texts` at `frame` as line segments (x y z of both ends, in the rig's
// own frame), as the window draws a large wake: the spine whole, the threads thinned out by
// pairs to about `maxBones` bones: {spine, minusX, plusX (Float32Arrays), step (one pair in
// `step` drawn), frames (the last frame)}, or {error}, or {tooLarge} past the largest model.
val PreviewLines(const val& texts, double boneCounter, const val& options, double frame,
                 double maxBones) {
  const RunRequest request = RequestOf(texts, options);
  const bool loop = request.Settings.Loop;
  LinesModel& model = TheLinesModel();
  val result = val::object();
  try {
    const auto counter = static_cast<std::int32_t>(boneCounter);
    if (!model.Scene || model.Texts != request.Texts || model.BoneCounter != counter ||
        model.Loop != loop) {
      model.Scene.reset();
      model.Poses.clear();
      if (static_cast<std::uint64_t>(Summarize(request, counter).Bones) > kMaxModelBones) {
        result.set("tooLarge", true);
        return result;
      }
      model.Scene = BuildWakeModel(request, counter);
      // Found once: the last key is looked for over every bone's track.
      model.Frames = loop ? model.Scene->LoopPeriod() : model.Scene->LastKeyFrame().value_or(0);
      model.Texts = request.Texts;
      model.BoneCounter = counter;
      model.Loop = loop;
    }
    const WakeScene& scene = *model.Scene;
    scene.WorldPose(frame, model.Poses);
    const std::size_t step = ThinningStep(scene, static_cast<std::size_t>(maxBones));
    std::vector<float> spine, minusX, plusX;
    ForEachDrawnBone(scene, step, [&](std::size_t i, DrawnWith with) {
      std::vector<float>& lines = with == DrawnWith::Spine    ? spine
                                  : with == DrawnWith::MinusX ? minusX
                                                              : plusX;
      const BonePose& pose = model.Poses[i];
      for (const Vec3& end : {pose.Origin, pose.Tip}) {
        lines.insert(lines.end(), {static_cast<float>(end.X), static_cast<float>(end.Y),
                                   static_cast<float>(end.Z)});
      }
    });
    const auto array = [](const std::vector<float>& values) {
      return val::global("Float32Array")
          .new_(val(emscripten::typed_memory_view(values.size(), values.data())));
    };
    result.set("spine", array(spine));
    result.set("minusX", array(minusX));
    result.set("plusX", array(plusX));
    result.set("step", static_cast<double>(step));
    result.set("frames", static_cast<double>(model.Frames));
  } catch (const std::exception& error) {
    model.Scene.reset();
    result.set("error", SummaryFailureMessage(error));
  }
  return result;
}

double BoneCounter() { return TheSession().Session.BoneCounter; }
void SetBoneCounter(double counter) {
  TheSession().Session.BoneCounter = static_cast<std::int32_t>(counter);
}

// The window's texts, so that the page shows the same words from the same place.
val Texts() {
  val texts = val::object();
  val fields = val::array();
  for (const FieldInfo& field : kFields) {
    val one = val::object();
    one.set("control", std::string(field.Control));
    one.set("caption", std::string(field.Caption));
    one.set("initial", std::string(field.Default));
    one.set("tooltip", std::string(field.Tooltip));
    // The command-line option without its dashes: the page's name for the field, in its
    // address and in the command it copies.
    one.set("option", std::string(field.Option.substr(2)));
    fields.call<void>("push", one);
  }
  texts.set("fields", fields);
  texts.set("title", std::string(kWindowTitle));
  texts.set("intensityCaption", std::string(kIntensityCaption));
  texts.set("intensityText", std::string(kIntensityText));
  texts.set("speedHelp", std::string(kSpeedHelp));
  texts.set("skinHelp", std::string(kSkinHelp));
  texts.set("writeMesh", std::string(kWriteMeshCaption));
  texts.set("pathPrompt", std::string(kPathPrompt));
  texts.set("framesPrompt", std::string(kFramesPrompt));
  texts.set("idle", std::string(kIdleCaption));
  texts.set("creating", std::string(kCreatingCaption));
  texts.set("writing", std::string(kWritingCaption));
  texts.set("closing", std::string(kClosingCaption));
  texts.set("done", std::string(kDoneCaption));
  texts.set("framesPerSecond", kDefaultFramesPerSecond);
  // The preview draws the bones of wakes of up to this many bones.
  texts.set("maxModelBones", static_cast<double>(kMaxModelBones));
  return texts;
}

}  // namespace

}  // namespace wakegen

EMSCRIPTEN_BINDINGS(wakegen) {
  emscripten::value_array<wakegen::FieldTexts>("FieldTexts")
      .element(emscripten::index<0>())
      .element(emscripten::index<1>())
      .element(emscripten::index<2>())
      .element(emscripten::index<3>())
      .element(emscripten::index<4>());
  static_assert(wakegen::kFieldCount == 5, "one element a field");
  emscripten::value_object<wakegen::PageRunRequest>("PageRunRequest")
      .field("texts", &wakegen::PageRunRequest::Texts)
      .field("mesh", &wakegen::PageRunRequest::Mesh)
      .field("loop", &wakegen::PageRunRequest::Loop)
      .field("upright", &wakegen::PageRunRequest::Upright);
  emscripten::value_object<wakegen::StepReply>("StepReply")
      .field("outcome", &wakegen::StepReply::Outcome)
      .field("message", &wakegen::StepReply::Message)
      .field("hasOffer", &wakegen::StepReply::HasOffer)
      .field("offer", &wakegen::StepReply::Offer);
  emscripten::function("generate", &wakegen::Generate);
  emscripten::function("startRun", &wakegen::StartRun);
  emscripten::function("answerPath", &wakegen::AnswerPath);
  emscripten::function("answerFrames", &wakegen::AnswerFrames);
  emscripten::function("documentPart", &wakegen::DocumentPart);
  emscripten::function("releasePart", &wakegen::ReleasePart);
  emscripten::function("release", &wakegen::Release);
  emscripten::function("summary", &wakegen::Summary);
  emscripten::function("gltfSummary", &wakegen::GltfSummaryText);
  emscripten::function("preview", &wakegen::Preview);
  emscripten::function("previewPart", &wakegen::PreviewPart);
  emscripten::function("previewLines", &wakegen::PreviewLines);
  emscripten::function("releaseLines", &wakegen::ReleaseLines);
  emscripten::function("boneCounter", &wakegen::BoneCounter);
  emscripten::function("setBoneCounter", &wakegen::SetBoneCounter);
  emscripten::function("texts", &wakegen::Texts);
}
