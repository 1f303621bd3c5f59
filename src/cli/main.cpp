#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/SummaryReport.h"
#include "document/RunError.h"
#include "generator/GenerationRun.h"
#include "platform/SaveFileSystem.h"
#include "platform/StdoutFileSystem.h"
#include "platform/System.h"

namespace {

using namespace wakegen;

void PrintError(std::string_view message) {
  std::fprintf(stderr, "wakegen-cli: %.*s\n", static_cast<int>(message.size()), message.data());
}

// Answers the run's questions from the command line.
class CliHost : public RunHost {
 public:
  explicit CliHost(const CliOptions& options) : options_(options) {}

  std::string FieldText(Field field) override { return options_.Text(field); }
  void SetCaption(std::string_view) override {}
  std::optional<std::string> InputBox(std::string_view message) override {
    return message == kPathPrompt ? options_.Output : options_.Frames;
  }
  void ReportFailure(std::string_view message) override { PrintError(message); }
  // "-" is standard output; any other path is a file, replaced atomically.
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    if (options_.Output == kStandardOutputPath) {
      return std::make_unique<StdoutFileSystem>();
    }
    return std::make_unique<SaveFileSystem>();
  }
  std::uint64_t MemoryBudget() override { return MemoryBudgetBytes(); }
  bool Strict() override { return options_.Strict; }

 private:
  const CliOptions& options_;
};

// Prints `text` to standard output and ends with `status`, or with 1 and a message when the
// text did not all get there (a full disk, a closed pipe).
int PrintAndFinish(const std::string& text, int status) {
  errno = 0;
  const bool printed = std::fputs(text.c_str(), stdout) >= 0;
  if (!printed || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    const int reason = errno != 0 ? errno : EIO;
    try {
      FailStandardOutput(reason);
    } catch (const RunError& error) {
      PrintError(error.what());
    }
    return 1;
  }
  return status;
}

int PrintSummary(CliHost& host, const CliOptions& options) {
  const std::optional<SummaryReport> report =
      MakeSummaryReport(host, options.FirstBone, options.Frames);
  if (!report.has_value()) {
    return 1;
  }
  return PrintAndFinish((options.Json ? ReportJson(*report) : ReportText(*report)) + '\n', 0);
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  IgnoreBrokenPipeSignal();
  const CliOptions options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.Error.empty()) {
    std::fprintf(stderr, "wakegen-cli: %s\nTry 'wakegen-cli --help'.\n", options.Error.c_str());
    return 2;
  }
  if (options.Help) {
    return PrintAndFinish(UsageText(), 0);
  }
  if (options.Version) {
    return PrintAndFinish("wakegen-cli " WAKEGEN_VERSION "\n", 0);
  }
  CliHost host(options);
  if (options.Summary) {
    return PrintSummary(host, options);
  }
  Globals globals;
  globals.BoneCounter = options.FirstBone;
  return Command1_Click(host, globals) == RunOutcome::Written ? 0 : 1;
}
