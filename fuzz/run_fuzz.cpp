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
// keeps the field's initial text; a frame answer of "\x01" cancels the prompt. A seventh part
// asks for the mesh, or, when it is "glb" or "gltf", for that format instead.
class FuzzHost : public RunHost {
 public:
  FuzzHost(std::vector<std::string> parts, std::shared_ptr<MemoryDisk> disk)
      : parts_(std::move(parts)), disk_(std::move(disk)) {}

  // The fields and settings the input gives.
  RunRequest Request() const {
    RunRequest request;
    for (std::size_t i = 0; i < kFieldCount && i < parts_.size(); ++i) {
      request.Texts[i] = parts_[i];
    }
    request.Settings.Mesh = Mesh();
    request.Settings.Format = Format();
    request.Budget = {std::uint64_t{64} << 20};
    return request;
  }
  bool Mesh() const { return parts_.size() > kFieldCount + 1; }
  std::optional<DocumentFormat> Format() const {
    return Mesh() ? FormatNamed(parts_[kFieldCount + 1]) : std::nullopt;
  }

  std::optional<std::string> AskPath() override { return "wake.an8"; }
  std::optional<std::string> AskFrameCount(std::optional<std::int64_t>) override {
    const std::string frames = parts_.size() > kFieldCount ? parts_[kFieldCount] : "10";
    return frames == "\x01" ? std::nullopt : std::optional<std::string>(frames);
  }
  void SetCaption(std::string_view) override {}
  void ReportFailure(std::string_view) override { ++Failures; }
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<MemoryFileSystem>(disk_);
  }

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

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(bytes[at])} |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8 |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 16 |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])} << 24;
}

// A .glb's frame: the header's length is the file's, the chunks fill it, 4-byte aligned.
bool WellFormedGlb(const std::string& file) {
  if (file.size() < 28 || !file.starts_with("glTF") || U32At(file, 8) != file.size()) {
    return false;
  }
  const std::size_t bin = 20 + std::size_t{U32At(file, 12)};
  if (U32At(file, 12) % 4 != 0 || file[20] != '{' || bin > file.size()) {
    return false;
  }
  return bin == file.size() ||
         (bin + 8 <= file.size() && bin + 8 + U32At(file, bin) == file.size() &&
          U32At(file, bin + 4) == 0x004E4942);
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
  SessionState session;
  session.BoneCounter = 5;
  const RunOutcome outcome = RunGeneration(host.Request(), host, session);
  Check(disk->Unfinished == 0);
  if (outcome == RunOutcome::Written) {
    const std::string& document = disk->Files.at("wake.an8");
    const std::optional<DocumentFormat> format = host.Format();
    Check(host.Failures == 0 &&
          (format == DocumentFormat::Glb ? WellFormedGlb(document)
           : format == DocumentFormat::Gltf
               ? document.starts_with("{\"asset\":") && document.ends_with("}\n")
               : WellFormed(document, host.Mesh())));
  } else {
    Check(disk->Files.empty() && session.BoneCounter == 5);
    Check(host.Failures == (outcome == RunOutcome::Failed ? 1 : 0));
  }
  return 0;
}
