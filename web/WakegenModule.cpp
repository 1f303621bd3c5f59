// The page's way into the core: the same run the window and wakegen-cli make, with the field
// texts and the prompts' answers the page collected, writing into memory. The session lives as
// long as the module, so the bone numbering goes on from one run to the next.

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <malloc.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PageFileSystem.h"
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
#include "output/TextStream.h"
#include "scene/SceneBone.h"
#include "scene/WakeScene.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

using emscripten::val;

// What the page hands a run: the five field texts in the window's order, the two answers
// (none: the user cancelled that prompt), the document's options (the mesh, Loop, a glTF kept
// upright), and whom to tell the captions and the progress.
struct PageOptions {
  bool Mesh = false;
  bool Loop = false;
  bool Upright = false;
};

// The options a request names; a missing one is off.
PageOptions OptionsOf(const val& request) {
  const auto flag = [&](const char* name) {
    return request.hasOwnProperty(name) && request[name].as<bool>();
  };
  return {flag("mesh"), flag("loop"), flag("upright")};
}

class PageHost : public RunHost {
 public:
  PageHost(std::vector<std::string> texts, std::optional<std::string> path,
           std::optional<std::string> frames, PageOptions options,
           std::shared_ptr<PageDocument> written, val listener,
           std::shared_ptr<const PartTaker> takePart = nullptr)
      : texts_(std::move(texts)),
        path_(std::move(path)),
        frames_(std::move(frames)),
        options_(options),
        written_(std::move(written)),
        listener_(std::move(listener)),
        takePart_(std::move(takePart)) {}

  std::string FieldText(Field field) override {
    const auto index = static_cast<std::size_t>(field);
    return index < texts_.size() ? texts_[index] : std::string(DefaultText(field));
  }
  void SetCaption(std::string_view caption) override {
    if (listener_.hasOwnProperty("caption")) {
      listener_.call<void>("caption", std::string(caption));
    }
  }
  std::optional<std::string> InputBox(std::string_view message) override {
    return message == kPathPrompt ? path_ : frames_;
  }
  void ReportFailure(std::string_view message) override { failure_ = message; }
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<PageFileSystem>(written_, takePart_);
  }
  bool Progress(std::uint64_t done, std::uint64_t total) override {
    if (!listener_.hasOwnProperty("progress")) {
      return true;
    }
    return listener_.call<bool>("progress", static_cast<double>(done), static_cast<double>(total));
  }
  // A 32-bit WebAssembly module addresses 4 GiB at most, less what is allocated already.
  MemoryLimit MemoryBudget() override {
    constexpr std::uint64_t kAddressable = std::uint64_t{1} << 32;
    const std::uint64_t held = static_cast<std::uint64_t>(mallinfo().uordblks);
    return {held < kAddressable ? kAddressable - held : 0, "of memory available to the page"};
  }
  // The module is built without threads: the run makes every piece in its own.
  std::uint32_t Processors() override { return 1; }
  bool WriteMesh() override { return options_.Mesh; }
  bool Loop() override { return options_.Loop; }
  bool GltfUpright() override { return options_.Upright; }

  const std::string& Failure() const { return failure_; }

 private:
  std::vector<std::string> texts_;
  std::optional<std::string> path_;
  std::optional<std::string> frames_;
  PageOptions options_;
  std::shared_ptr<PageDocument> written_;
  val listener_;
  std::shared_ptr<const PartTaker> takePart_;
  std::string failure_;
};

std::vector<std::string> TextsOf(const val& texts) {
  std::vector<std::string> result;
  const auto count = texts["length"].as<std::size_t>();
  for (std::size_t i = 0; i < count; ++i) {
    result.push_back(texts[i].as<std::string>());
  }
  return result;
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

// One run with `request` = {texts, path, frames, mesh, loop, upright}: {outcome, message, path,
// size, parts, handedParts, lines (of a text document)}.
// The written document stays in the module, in parts (DocumentPart, ReleasePart, Release),
// unless the listener has `part(bytes)`: then each part goes to it as it is written (`bytes` a
// view into the module's memory, valid during the call only: copy it), and a document written
// whole is all the parts handed (`handedParts`); after any other outcome, drop them.
val RunOnce(PageSession& page, const val& request, const val& listener) {
  *page.Written = PageDocument{};
  *page.TakePart = PartTaker{};
  if (listener.hasOwnProperty("part")) {
    *page.TakePart = [listener](std::string_view part) {
      listener.call<void>("part",
                          val(emscripten::typed_memory_view(
                              part.size(), reinterpret_cast<const unsigned char*>(part.data()))));
    };
  }
  PageHost host(TextsOf(request["texts"]), AnswerOf(request["path"]), AnswerOf(request["frames"]),
                OptionsOf(request), page.Written, listener, page.TakePart);
  // Whatever a listener throws is JavaScript's, which the run cannot catch: it passes through,
  // and on its way the session is put back as after a failed run, the unfinished document
  // dropped and the numbering where it stood.
  struct PutBackUnlessReturned {
    PageSession& Page;
    std::int32_t Counter;
    bool Returned = false;
    ~PutBackUnlessReturned() {
      if (!Returned) {
        Page.Session.OutputStream.reset();
        Page.Session.BoneCounter = Counter;
        *Page.TakePart = PartTaker{};
        *Page.Written = PageDocument{};
      }
    }
  } putBack{page, page.Session.BoneCounter};
  const RunOutcome outcome = RunGeneration(host, page.Session);
  putBack.Returned = true;
  // A text document's lines, as the window says them after a run: the stream's, when that
  // stream wrote all of the document.
  std::uint64_t lines = 0;
  if (const TextStream* stream = page.Session.OutputStream.get();
      stream != nullptr && outcome == RunOutcome::Written &&
      stream->BytesWritten() == page.Written->Size) {
    lines = stream->LinesWritten();
  }
  page.Session.OutputStream.reset();
  *page.TakePart = PartTaker{};
  val result = val::object();
  result.set("outcome", std::string(OutcomeName(outcome)));
  result.set("message", host.Failure());
  if (outcome == RunOutcome::Written) {
    result.set("path", page.Written->Path);
    result.set("size", static_cast<double>(page.Written->Size));
    result.set("parts", static_cast<double>(page.Written->Parts.size()));
    result.set("handedParts", static_cast<double>(page.Written->HandedParts));
    if (lines > 0) {
      result.set("lines", static_cast<double>(lines));
    }
  }
  return result;
}

val Generate(const val& request, const val& listener) {
  return RunOnce(TheSession(), request, listener);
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
  PageHost host(TextsOf(texts), std::nullopt, std::nullopt, OptionsOf(options), nullptr,
                val::object());
  val result = val::object();
  try {
    const WakeSummary summary = Summarize(host, static_cast<std::int32_t>(boneCounter));
    result.set("text", SummaryText(summary));
    result.set("bones", static_cast<double>(summary.Bones));
    // The longest chain from the root: the spine, then a thread.
    result.set("depth", static_cast<double>(summary.SpineBones + summary.BonesPerThread));
    if (static_cast<std::uint64_t>(summary.Bones) <= kMaxModelBones) {
      result.set(
          "unplaced",
          UnplacedText(
              BuildWakeModel(host, static_cast<std::int32_t>(boneCounter)).UnplacedThreads()));
    }
    if (summary.LastKeyFrame.has_value()) {
      result.set("lastKeyFrame", static_cast<double>(*summary.LastKeyFrame));
    }
    // What the frame prompt offers with Loop: the shortest period a loop of this wake takes.
    result.set("leastLoopPeriod",
               static_cast<double>(LeastLoopPeriod(
                   static_cast<std::int32_t>(summary.BonesPerThread - 1), summary.Speed)));
  } catch (const RunError& error) {
    result.set("error", std::string(error.what()));
  } catch (const std::bad_alloc&) {
    result.set("error", std::string(kSummaryOutOfMemory));
  }
  return result;
}

// What a glTF of the wake `texts` would hold, as the summary line says it once the last
// document written was a glTF: "202 joints in 1 skin; ..." ("" when the texts fail).
std::string GltfSummaryText(const val& texts, double boneCounter) {
  PageHost host(TextsOf(texts), std::nullopt, std::nullopt, {}, nullptr, val::object());
  try {
    const auto counter = static_cast<std::int32_t>(boneCounter);
    const WakeSummary summary = Summarize(host, counter);
    return GltfText(summary,
                    SummarizeGltf(BuildWakeModel(host, counter), host.FramesPerSecond(), false));
  } catch (const RunError&) {
  } catch (const std::bad_alloc&) {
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
  val request = val::object();
  request.set("texts", texts);
  request.set("path", std::string("preview.glb"));
  request.set("frames", frames);
  request.set("mesh", false);
  const PageOptions chosen = OptionsOf(options);
  request.set("loop", chosen.Loop);
  request.set("upright", chosen.Upright);
  return RunOnce(preview, request, val::object());
}

// The preview's document, part by part (see DocumentPart).
val PreviewPart(double index) { return PartOf(ThePreview(), index); }

// The model of a wake too large for the preview's document, kept while its texts and options
// stay the same, so that playing it poses the same model frame after frame.
struct LinesModel {
  std::vector<std::string> Texts;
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
  const PageOptions chosen = OptionsOf(options);
  const std::vector<std::string> fieldTexts = TextsOf(texts);
  PageHost host(fieldTexts, std::nullopt, std::nullopt, chosen, nullptr, val::object());
  LinesModel& model = TheLinesModel();
  val result = val::object();
  try {
    const auto counter = static_cast<std::int32_t>(boneCounter);
    if (!model.Scene || model.Texts != fieldTexts || model.BoneCounter != counter ||
        model.Loop != chosen.Loop) {
      model.Scene.reset();
      model.Poses.clear();
      if (static_cast<std::uint64_t>(Summarize(host, counter).Bones) > kMaxModelBones) {
        result.set("tooLarge", true);
        return result;
      }
      model.Scene = BuildWakeModel(host, counter);
      // Found once: the last key is looked for over every bone's track.
      model.Frames =
          chosen.Loop ? model.Scene->LoopPeriod() : model.Scene->LastKeyFrame().value_or(0);
      model.Texts = fieldTexts;
      model.BoneCounter = counter;
      model.Loop = chosen.Loop;
    }
    const WakeScene& scene = *model.Scene;
    scene.WorldPose(frame, model.Poses);
    const std::size_t bones = scene.BoneCount();
    const std::size_t step = ThinningStep(scene, static_cast<std::size_t>(maxBones));
    std::vector<float> spine, minusX, plusX;
    bool drawChain = true;
    std::vector<float>* side = &minusX;
    for (std::size_t i = 0; i < bones; ++i) {
      const SceneBone bone = scene.Bone(i);
      if (bone.Kind == BoneKind::Thread && bone.RestTurn != Turn::None) {  // a chain's first bone
        drawChain = ChainDrawn(static_cast<std::size_t>(bone.Thread), step);
        side = bone.RestTurn == Turn::TowardMinusX ? &minusX : &plusX;
      }
      if (bone.Kind == BoneKind::Thread && !drawChain) {
        continue;
      }
      std::vector<float>& lines = bone.Kind == BoneKind::Spine ? spine : *side;
      const BonePose& pose = model.Poses[i];
      for (const Vec3& end : {pose.Origin, pose.Tip}) {
        lines.insert(lines.end(), {static_cast<float>(end.X), static_cast<float>(end.Y),
                                   static_cast<float>(end.Z)});
      }
    }
    const auto array = [](const std::vector<float>& values) {
      return val::global("Float32Array")
          .new_(val(emscripten::typed_memory_view(values.size(), values.data())));
    };
    result.set("spine", array(spine));
    result.set("minusX", array(minusX));
    result.set("plusX", array(plusX));
    result.set("step", static_cast<double>(step));
    result.set("frames", static_cast<double>(model.Frames));
  } catch (const RunError& error) {
    model.Scene.reset();
    result.set("error", std::string(error.what()));
  } catch (const std::bad_alloc&) {
    model.Scene.reset();
    result.set("error", std::string(kSummaryOutOfMemory));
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
  texts.set("maxModelBones", static_cast<double>(kMaxModelBones));
  return texts;
}

}  // namespace

}  // namespace wakegen

EMSCRIPTEN_BINDINGS(wakegen) {
  emscripten::function("generate", &wakegen::Generate);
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
