// Whole runs with any field texts and frame answers, into a small in-memory disk. Every run
// either writes a well-formed document or fails leaving nothing behind; none crashes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "generator/GenerationRun.h"
#include "platform/MemoryFileSystem.h"

namespace {

using namespace wakegen;

// The input, split at line feeds: the five field texts, then the frame answer. A missing part
// keeps the field's initial text; a frame answer of "\x01" cancels the prompt. A seventh part,
// whatever it holds, asks for the mesh.
class FuzzHost : public RunHost {
 public:
  FuzzHost(std::vector<std::string> parts, std::shared_ptr<MemoryDisk> disk)
      : parts_(std::move(parts)), disk_(std::move(disk)) {}

  std::string FieldText(Field field) override {
    const auto i = static_cast<std::size_t>(field);
    return i < parts_.size() ? parts_[i] : std::string(DefaultText(field));
  }
  void SetCaption(std::string_view) override {}
  std::optional<std::string> InputBox(std::string_view message) override {
    if (message == kPathPrompt) {
      return "wake.an8";
    }
    const std::string frames = parts_.size() > kFieldCount ? parts_[kFieldCount] : "10";
    return frames == "\x01" ? std::nullopt : std::optional<std::string>(frames);
  }
  void ReportFailure(std::string_view) override { ++Failures; }
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<MemoryFileSystem>(disk_);
  }
  MemoryLimit MemoryBudget() override { return {std::uint64_t{64} << 20}; }
  bool WriteMesh() override { return parts_.size() > kFieldCount + 1; }

  int Failures = 0;

 private:
  std::vector<std::string> parts_;
  std::shared_ptr<MemoryDisk> disk_;
};

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool WellFormed(const std::string& document, bool mesh) {
  constexpr std::string_view kFigure = "figure { \"WakeMesh \"\r\n";
  const bool start =
      mesh ? document.starts_with("object { \"object01\"\r\n") &&
                 document.find(std::string("}\r\n").append(kFigure)) != std::string::npos
           : document.starts_with(kFigure);
  if (!start || !document.ends_with("\r\n}\r\n")) {
    return false;
  }
  for (std::size_t i = 0; i < document.size(); ++i) {
    const auto c = static_cast<unsigned char>(document[i]);
    if (c >= 0x80 || (c == '\n' && (i == 0 || document[i - 1] != '\r')) ||
        (c == '\r' && document[i + 1] != '\n')) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' && parts.size() < kFieldCount + 2) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  auto disk = std::make_shared<MemoryDisk>();
  disk->SizeLimit = 1 << 20;
  disk->FreeBytes = 1 << 20;
  FuzzHost host(std::move(parts), disk);
  Globals globals;
  globals.BoneCounter = 5;
  const RunOutcome outcome = Command1_Click(host, globals);
  Check(disk->Unfinished == 0);
  if (outcome == RunOutcome::Written) {
    Check(host.Failures == 0 && WellFormed(disk->Files.at("wake.an8"), host.WriteMesh()));
  } else {
    Check(disk->Files.empty() && globals.BoneCounter == 5);
    Check(host.Failures == (outcome == RunOutcome::Failed ? 1 : 0));
  }
  return 0;
}
