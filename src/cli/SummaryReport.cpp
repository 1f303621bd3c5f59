/*
 * Gathers the numbers of a wake, and of the document made from it, and puts them into a line of
 * text or a JSON object. MakeSummaryReport fills the report in stages: the wake itself, then, when
 * it is given a byte counter, a whole run for the frame count and size, and the glTF numbers if
 * the format calls for them. ReportText and ReportJson only format the result, and tell from its
 * optional parts which stages took place.
 */
#include "cli/SummaryReport.h"

#include <array>
#include <charconv>
#include <new>

#include "generator/GenerationRun.h"
#include "generator/WakeModel.h"
#include "output/RunError.h"

namespace wakegen {

namespace {

// A JSON member: ,"name":value.
void AppendMember(std::string& json, std::string_view name, const std::string& value) {
  // A size of 1 means that json holds just its opening brace, so the first member gets no comma.
  // The value goes in unescaped and must already be JSON.
  json += json.size() == 1 ? "\"" : ",\"";
  json += name;
  json += "\":";
  json += value;
}

template <typename Number>
std::string JsonNumber(const std::optional<Number>& value) {
  return value.has_value() ? std::to_string(*value) : "null";
}

// The shortest text that reads back as the same float, as the document writes its times.
std::string JsonSeconds(const std::optional<double>& seconds) {
  if (!seconds.has_value()) {
    return "null";
  }
  std::array<char, 32> text{};
  // Narrowing to float first shortens the text: 10 / 3 gives 3.3333333 and not 3.3333333333333335.
  // A float's shortest form fits in 32 characters, so the error code is not looked at.
  char* end =
      std::to_chars(text.data(), text.data() + text.size(), static_cast<float>(*seconds)).ptr;
  return {text.data(), end};
}

// The glTF a run with `frames` writes, from the wake's model; a failure as the run reports it.
std::optional<GltfSummary> SummarizeGltfRun(const RunRequest& request, RunReports& reports,
                                            std::int32_t FirstBone,
                                            std::optional<std::int32_t> frames) {
  // A throw, running out of memory included, becomes a message to the host and an empty result, so
  // callers just return without reporting it again.
  try {
    return SummarizeGltf(BuildWakeModel(request, FirstBone, frames),
                         request.Settings.FramesPerSecond, frames.has_value());
  } catch (const std::exception& error) {
    reports.ReportFailure(FailureMessage(error));
  }
  return std::nullopt;
}

}  // namespace

// Gives nothing if a stage fails or the run ends without a document. A null `counted` skips the
// run and leaves Frames, KeysCutOff and DocumentBytes empty; otherwise it must be the counter that
// the host's output adds to.
std::optional<SummaryReport> MakeSummaryReport(const RunRequest& request, RunHost& host,
                                               std::int32_t FirstBone,
                                               const std::shared_ptr<std::uint64_t>& counted,
                                               DocumentFormat format) {
  SummaryReport report;
  report.FirstBone = FirstBone;
  try {
    report.Wake = Summarize(request, FirstBone);
  } catch (const std::exception& error) {
    host.ReportFailure(FailureMessage(error));
    return std::nullopt;
  }
  report.AllKeys = AllKeys(report.Wake);
  const bool gltf = format != DocumentFormat::An8;
  if (counted == nullptr) {
    if (gltf && !(report.Gltf = SummarizeGltfRun(request, host, FirstBone, std::nullopt))) {
      return std::nullopt;
    }
    return report;
  }
  SessionState session;
  session.BoneCounter = FirstBone;
  // LastWritten and the counter are read only after this test, since they describe a document that
  // was really written.
  if (RunGeneration(request, host, session) != RunOutcome::Written) {
    return std::nullopt;
  }
  const std::int32_t frames = session.LastWritten->FrameCount;
  report.Frames = frames;
  // If 200 of 240 keys lie within the frames, 40 are cut off.
  report.KeysCutOff = report.AllKeys - KeysWithin(report.Wake, frames, request.Settings.Loop);
  report.DocumentBytes = *counted;
  if (gltf && !(report.Gltf = SummarizeGltfRun(request, host, FirstBone, frames))) {
    return std::nullopt;
  }
  return report;
}

std::string ReportText(const SummaryReport& report) {
  std::string text = SummaryText(report.Wake);
  if (report.Gltf.has_value()) {
    text += "; " + GltfText(report.Wake, *report.Gltf);
  }
  // Frames vouches for KeysCutOff and DocumentBytes, which are read unchecked below:
  // MakeSummaryReport sets all three or none.
  if (report.Frames.has_value()) {
    text += "; frame count " + std::to_string(*report.Frames) + " cuts off ";
    text += *report.KeysCutOff == 0 ? "none" : std::to_string(*report.KeysCutOff);
    text += " of the " + std::to_string(report.AllKeys) + " keys; the document is ";
    text += std::to_string(*report.DocumentBytes) + " bytes";
  }
  return text;
}

std::string ReportJson(const SummaryReport& report) {
  const WakeSummary& wake = report.Wake;
  const auto number = [](std::int64_t value) { return std::to_string(value); };
  std::string json = "{";
  AppendMember(json, "threads", number(wake.Threads));
  AppendMember(json, "pairs", number(wake.Pairs));
  AppendMember(json, "unpaired_thread", wake.Unpaired ? "true" : "false");
  AppendMember(json, "placed_threads", number(wake.Placed));
  AppendMember(json, "unplaced_threads", number(wake.Threads - wake.Placed));
  AppendMember(json, "spine_bones", number(wake.SpineBones));
  AppendMember(json, "bones_per_thread", number(wake.BonesPerThread));
  AppendMember(json, "bones", number(wake.Bones));
  AppendMember(json, "first_bone", number(report.FirstBone));
  // Both ends count: 45 bones from number 5 on end at 49.
  AppendMember(json, "last_bone", number(report.FirstBone + wake.Bones - 1));
  AppendMember(json, "last_key_frame", JsonNumber(wake.LastKeyFrame));
  // This member is left out when it has no value, while an absent frame count is written as null,
  // so a reader of the JSON must allow for both.
  if (wake.LeastLoopPeriod.has_value()) {
    AppendMember(json, "least_loop_period", JsonNumber(wake.LeastLoopPeriod));
  }
  AppendMember(json, "keys", number(report.AllKeys));
  AppendMember(json, "frames", JsonNumber(report.Frames));
  AppendMember(json, "keys_cut_off", JsonNumber(report.KeysCutOff));
  if (const std::optional<GltfSummary>& gltf = report.Gltf) {
    AppendMember(json, "joints", number(gltf->Joints));
    AppendMember(json, "skins", number(gltf->Skins));
    AppendMember(json, "clip_seconds", JsonSeconds(gltf->ClipSeconds));
    AppendMember(json, "last_document_key_frame", JsonNumber(gltf->LastDocumentKeyFrame));
    AppendMember(json, "slow_import", ImportsSlowly(*gltf) ? "true" : "false");
  }
  AppendMember(json, "document_bytes", JsonNumber(report.DocumentBytes));
  json += '}';
  return json;
}

}  // namespace wakegen
