#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/SummaryReport.h"
#include "generator/GenerationRun.h"
#include "output/RunError.h"
#include "platform/Console.h"
#include "platform/CountingFileSystem.h"
#include "platform/SaveFileSystem.h"
#include "platform/SaveSignals.h"
#include "platform/StdoutFileSystem.h"
#include "platform/System.h"

namespace {

using namespace wakegen;

void PrintError(std::string_view message) {
  std::fprintf(stderr, "wakegen-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

// What a run of the command line reads: the fields and settings its options give.
RunRequest RequestOf(const CliOptions& options) {
  RunRequest request;
  request.Texts = options.FieldTexts;
  request.Settings.Mesh = options.Mesh;
  request.Settings.Format = options.Format;
  request.Settings.FramesPerSecond = options.FramesPerSecond;
  request.Settings.Loop = options.Loop;
  request.Settings.Upright = options.Upright;
  request.Settings.Strict = options.Strict;
  request.Budget = MemoryBudgetBytes();
  request.Processors = ProcessorBudget();
  return request;
}

// Answers the run's questions from the command line.
class CliHost : public RunHost {
 public:
  // A summary with a frame count makes the run too, and only counts the bytes of its document.
  explicit CliHost(const CliOptions& options) : options_(options) {
    if (options.Summary && options.Frames.has_value()) {
      counted_ = std::make_shared<std::uint64_t>(0);
    }
  }

  // A counted document goes nowhere; the path, when given, still tells its kind.
  std::optional<std::string> AskPath() override {
    return counted_ != nullptr && options_.Output.value_or("").empty() ? "wake.an8"
                                                                       : options_.Output;
  }
  std::optional<std::string> AskFrameCount(std::optional<std::int64_t>) override {
    return options_.Frames;
  }
  void SetCaption(std::string_view) override {}
  void ReportFailure(std::string_view message) override { PrintError(message); }
  // "-" is standard output; any other path is a file, replaced atomically.
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    if (counted_ != nullptr) {
      return std::make_unique<CountingFileSystem>(counted_);
    }
    if (options_.Output == kStandardOutputPath) {
      return std::make_unique<StdoutFileSystem>();
    }
    return std::make_unique<SaveFileSystem>();
  }
  // Where a counted run leaves the size of its document; null when the run writes it.
  const std::shared_ptr<std::uint64_t>& Counted() const { return counted_; }

 private:
  const CliOptions& options_;
  std::shared_ptr<std::uint64_t> counted_;
};

int PrintSummary(CliHost& host, const CliOptions& options) {
  const std::optional<SummaryReport> report =
      MakeSummaryReport(RequestOf(options), host, options.FirstBone, host.Counted(),
                        options.Format.value_or(FormatFromPath(options.Output.value_or(""))));
  if (!report.has_value()) {
    return 1;
  }
  return PrintAndFinish("wakegen-cli",
                        (options.Json ? ReportJson(*report) : ReportText(*report)) + '\n');
}

}  // namespace

int main(int argc, char** argv) {
  ShareOneHeap();
  PrepareStandardStreams();
  IgnoreFileSizeSignal();
  IgnoreBrokenPipeSignal();
  EndOnSignalsAfterCleanup("wakegen-cli");
  const CliOptions options = ParseCommandLine(ProgramArguments(argc, argv));
  if (!options.Error.empty()) {
    std::fprintf(stderr, "wakegen-cli: %s\nTry 'wakegen-cli --help'.\n", options.Error.c_str());
    return 2;
  }
  if (options.Help) {
    return PrintAndFinish("wakegen-cli", UsageText());
  }
  if (options.Version) {
    return PrintAndFinish("wakegen-cli", VersionText("wakegen-cli"));
  }
  CliHost host(options);
  if (options.Summary) {
    return PrintSummary(host, options);
  }
  SessionState session;
  session.BoneCounter = options.FirstBone;
  const RunOutcome outcome = RunGeneration(RequestOf(options), host, session);
  if (outcome != RunOutcome::Written) {
    return 1;
  }
  // A signal after the rename came too late to stop the save: the document is complete.
  if (TakePendingSignal() != 0) {
    ReportSignal(true);
  }
  return 0;
}
