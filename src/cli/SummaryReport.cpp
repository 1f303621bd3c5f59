#include "cli/SummaryReport.h"

#include <memory>
#include <utility>

#include "document/RunError.h"
#include "generator/Conversions.h"
#include "generator/GenerationRun.h"
#include "platform/CountingFileSystem.h"

namespace wakegen {

namespace {

// The host of a run whose document is only counted: the fields and limits are those of the
// real host, the path prompt gets a name nobody sees, the frame prompt the given frame count.
class SizingHost : public RunHost {
 public:
  SizingHost(RunHost& host, std::string frames, std::shared_ptr<std::uint64_t> bytes)
      : host_(host), frames_(std::move(frames)), bytes_(std::move(bytes)) {}

  std::string FieldText(Field field) override { return host_.FieldText(field); }
  void SetCaption(std::string_view) override {}
  std::optional<std::string> InputBox(std::string_view message) override {
    return message == kPathPrompt ? std::string("counted.an8") : frames_;
  }
  void ReportFailure(std::string_view message) override { host_.ReportFailure(message); }
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<CountingFileSystem>(bytes_);
  }
  std::uint64_t MemoryBudget() override { return host_.MemoryBudget(); }
  bool Strict() override { return host_.Strict(); }

 private:
  RunHost& host_;
  std::string frames_;
  std::shared_ptr<std::uint64_t> bytes_;
};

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
                                               const std::optional<std::string>& frames) {
  SummaryReport report;
  report.FirstBone = FirstBone;
  try {
    report.Wake = Summarize(host, FirstBone);
  } catch (const RunError& error) {
    host.ReportFailure(error.what());
    return std::nullopt;
  }
  report.AllKeys = AllKeys(report.Wake);
  if (!frames.has_value()) {
    return report;
  }
  auto bytes = std::make_shared<std::uint64_t>(0);
  SizingHost sizing(host, *frames, bytes);
  Globals globals;
  globals.BoneCounter = FirstBone;
  if (Command1_Click(sizing, globals) != RunOutcome::Written) {
    return std::nullopt;
  }
  report.Frames = globals.FrameCount;
  report.KeysCutOff = report.AllKeys - KeysWithin(report.Wake, globals.FrameCount);
  report.DocumentBytes = *bytes;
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
