#pragma once

#include <QWidget>

#include "generator/Fields.h"
#include "generator/Globals.h"
#include "ui/WindowHost.h"

class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;

namespace wakegen {

// The generator's window: five parameter fields, a sixth that nothing reads, two help texts and
// the Generate button. Every press runs one generation with the window's Globals, so the bone
// numbering carries over from one run to the next while the window stays open.
class Form1 : public QWidget {
 public:
  explicit Form1(QWidget* parent = nullptr);
  ~Form1() override;

  // The run the Generate button starts; returns at once when a run is already under way.
  void Command1_Click();

  Globals& RunGlobals() { return globals_; }

  // Shows what a run with the current texts would make, or why it would fail.
  void UpdateSummary();

 private:
  QLabel* AddLabel(std::string_view name, std::string_view caption, const Twips& place);
  QLineEdit* AddField(std::string_view name, std::string_view text, const Twips& place);
  // Places a control by its rectangle in twips (1440 to the inch) at the screen's logical DPI.
  void Place(QWidget* control, const Twips& place) const;
  int Pixels(int twips) const;
  void FitFont();
  void AddPreview();

  Globals globals_;
  bool running_ = false;
  FieldBoxes fields_{};  // by Field
  QPushButton* command1_ = nullptr;
  QLabel* summary_ = nullptr;
  class WakePreview* preview_ = nullptr;
  QTimer* summaryTimer_ = nullptr;  // one update after a burst of typing
};

}  // namespace wakegen
