#pragma once

#include <QString>
#include <array>

#include "generator/RunHost.h"
#include "ui/PromptDialog.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace wakegen {

class RunProgress;

// The window's text boxes of the parameter fields, by Field.
using FieldBoxes = std::array<QLineEdit*, kFieldCount>;

// The window as the host of a run: its fields, the caption of its button, modal prompts, an
// error box and, for long runs, the progress bar with its Cancel button.
class WindowHost : public RunHost {
 public:
  WindowHost(QWidget& window, const FieldBoxes& fields, QPushButton& button);

  // The prompts' first answers and the save dialog behind Browse.
  void SetPrompts(PromptStart start, SaveDialog dialog);
  void SetProgress(RunProgress* progress) { progress_ = progress; }
  // Whether the run writes the mesh object01: the window's check box.
  void SetWriteMesh(bool write) { writeMesh_ = write; }
  // Whether the run loops the wake: the window's Loop check box.
  void SetLoop(bool loop) { loop_ = loop; }
  // Whether a glTF document keeps the rig's frame: the window's check box.
  void SetGltfUpright(bool upright) { gltfUpright_ = upright; }
  // The path the run was given: the answer to the path prompt as the window resolved it.
  const QString& Path() const { return path_; }

  std::string FieldText(Field field) override;
  void SetCaption(std::string_view caption) override;
  std::optional<std::string> InputBox(std::string_view message) override;
  void ReportFailure(std::string_view message) override;
  std::unique_ptr<FileSystemObject> CreateFileSystem() override;
  MemoryLimit MemoryBudget() override;
  std::uint32_t Processors() override;
  bool Progress(std::uint64_t done, std::uint64_t total) override;
  // Closes on a thread of its own while the window handles its events, so that Cancel, Escape
  // and closing the window are taken and a slow disk does not freeze the window.
  void AwaitClose(const std::function<void()>& close) override;
  bool WriteMesh() override { return writeMesh_; }
  bool Loop() override { return loop_; }
  bool GltfUpright() override { return gltfUpright_; }

 private:
  QWidget& window_;
  const FieldBoxes& fields_;
  QPushButton& button_;
  PromptStart start_;
  SaveDialog saveDialog_;
  RunProgress* progress_ = nullptr;
  bool writeMesh_ = false;
  bool loop_ = false;
  bool gltfUpright_ = false;
  QString path_;
};

}  // namespace wakegen
