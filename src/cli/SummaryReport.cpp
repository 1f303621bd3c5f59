#include "cli/SummaryReport.h"

#include "generator/GenerationRun.h"
#include "output/RunError.h"

namespace wakegen {

namespace {

// A JSON member: ,"name":value.
void AppendMember(std::string& json, std::string_view name, const std::string& value) {
  json += json.size() == 1 ? "\"" : ",\"";
  json += name;
  json += "\":";
  json += value;
}

template <typename Number>
std::string JsonNumber(const std::optional<Number>& value) {
  return value.has_value() ? std::to_string(*value) : "null";
}

}  // namespace

std::optional<SummaryReport> MakeSummaryReport(RunHost& host, std::int32_t FirstBone,
                                               const std::shared_ptr<std::uint64_t>& counted) {
  SummaryReport report;
  report.FirstBone = FirstBone;
  try {
    report.Wake = Summarize(host, FirstBone);
  } catch (const RunError& error) {
    host.ReportFailure(error.what());
    return std::nullopt;
  }
  report.AllKeys = AllKeys(report.Wake);
  if (counted == nullptr) {
    return report;
  }
  SessionState session;
  session.BoneCounter = FirstBone;
  if (RunGeneration(host, session) != RunOutcome::Written) {
    return std::nullopt;
  }
  report.Frames = session.FrameCount;
  report.KeysCutOff = report.AllKeys - KeysWithin(report.Wake, session.FrameCount);
  report.DocumentBytes = *counted;
  return report;
}

std::string ReportText(const SummaryReport& report) {
  std::string text = SummaryText(report.Wake);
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
  AppendMember(json, "last_bone", number(report.FirstBone + wake.Bones - 1));
  AppendMember(json, "last_key_frame", JsonNumber(wake.LastKeyFrame));
  AppendMember(json, "keys", number(report.AllKeys));
  AppendMember(json, "frames", JsonNumber(report.Frames));
  AppendMember(json, "keys_cut_off", JsonNumber(report.KeysCutOff));
  AppendMember(json, "document_bytes", JsonNumber(report.DocumentBytes));
  json += '}';
  return json;
}

}  // namespace wakegen
