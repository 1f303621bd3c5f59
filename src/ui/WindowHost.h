#pragma once

#include <array>

#include "generator/RunHost.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace wakegen {

// The window's text boxes of the parameter fields, by Field.
using FieldBoxes = std::array<QLineEdit*, kFieldCount>;

// The window as the host of a run: its fields, the caption of its button, modal prompts and
// an error box.
class WindowHost : public RunHost {
 public:
  WindowHost(QWidget& window, const FieldBoxes& fields, QPushButton& button);

  std::string FieldText(Field field) override;
  void SetCaption(std::string_view caption) override;
  std::optional<std::string> InputBox(std::string_view message) override;
  void ReportFailure(std::string_view message) override;
  std::unique_ptr<FileSystemObject> CreateFileSystem() override;
  MemoryLimit MemoryBudget() override;

 private:
  QWidget& window_;
  const FieldBoxes& fields_;
  QPushButton& button_;
};

}  // namespace wakegen
