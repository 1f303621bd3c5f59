#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "document/RunError.h"
#include "generator/GenerationRun.h"
#include "generator/WakeSummary.h"
#include "platform/SaveFileSystem.h"
#include "platform/SaveSignals.h"
#include "platform/System.h"

namespace {

using namespace wakegen;

// Answers the run's questions from the command line.
class CliHost : public RunHost {
 public:
  explicit CliHost(const CliOptions& options) : options_(options) {}

  std::string FieldText(Field field) override { return options_.Text(field); }
  void SetCaption(std::string_view) override {}
  std::optional<std::string> InputBox(std::string_view message) override {
    return message == kPathPrompt ? options_.Output : options_.Frames;
  }
  void ReportFailure(std::string_view message) override {
    std::fprintf(stderr, "wakegen-cli: %.*s\n", static_cast<int>(message.size()), message.data());
  }
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<SaveFileSystem>();
  }
  MemoryLimit MemoryBudget() override { return MemoryBudgetBytes(); }
  bool WriteMesh() override { return options_.Mesh; }
  std::optional<DocumentFormat> FormatOverride() override { return options_.Format; }
  std::int32_t FramesPerSecond() override { return options_.FramesPerSecond; }

 private:
  const CliOptions& options_;
};

}  // namespace

int main(int argc, char** argv) {
  IgnoreFileSizeSignal();
  EndOnSignalsAfterCleanup();
  const CliOptions options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.Error.empty()) {
    std::fprintf(stderr, "wakegen-cli: %s\n%s", options.Error.c_str(), UsageText().c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::puts("wakegen-cli " WAKEGEN_VERSION);
    return 0;
  }
  CliHost host(options);
  if (options.Summary) {
    try {
      std::puts(SummaryText(Summarize(host, options.FirstBone)).c_str());
      return 0;
    } catch (const RunError& error) {
      host.ReportFailure(error.what());
      return 1;
    }
  }
  Globals globals;
  globals.BoneCounter = options.FirstBone;
  return Command1_Click(host, globals) == RunOutcome::Written ? 0 : 1;
}
