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

// The texts of the window's parameter fields.
FieldTexts TextsOf(const FieldBoxes& fields);

// The window as the host of a run: the caption of its button, modal prompts, an error box and,
// for long runs, the progress bar with its Cancel button.
class WindowHost : public RunHost {
 public:
  WindowHost(QWidget& window, QPushButton& button);

  // The prompts' first answers and the save dialog behind Browse.
  void SetPrompts(PromptStart start, SaveDialog dialog);
  void SetProgress(RunProgress* progress) { progress_ = progress; }
  // The path the run was given: the answer to the path prompt as the window resolved it.
  const QString& Path() const { return path_; }

  std::optional<std::string> AskPath() override;
  std::optional<std::string> AskFrameCount(std::optional<std::int64_t> offer) override;
  void SetCaption(std::string_view caption) override;
  void ReportFailure(std::string_view message) override;
  std::unique_ptr<FileSystemObject> CreateFileSystem() override;
  bool Progress(std::uint64_t done, std::uint64_t total) override;
  // Closes on a thread of its own while the window handles its events, so that Cancel, Escape
  // and closing the window are taken and a slow disk does not freeze the window.
  void AwaitClose(const std::function<void()>& close) override;

 private:
  QWidget& window_;
  QPushButton& button_;
  PromptStart start_;
  SaveDialog saveDialog_;
  RunProgress* progress_ = nullptr;
  QString path_;
};

}  // namespace wakegen
