#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "generator/Fields.h"
#include "generator/SessionState.h"
#include "ui/PromptDialog.h"
#include "ui/WindowHost.h"

class QCheckBox;
class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;

namespace wakegen {

class RunProgress;
class SummaryLine;
class WakeView;

// The generator's window: five parameter fields, a sixth that nothing reads, two help texts and
// the Generate button; below them the loop and mesh check boxes, the summary line with the
// progress of a long run, and the preview, which takes the rest of the window as it grows. Every
// press runs one generation with the window's SessionState, so the bone numbering carries over from
// one run to the next while the window stays open.
class MainWindow : public QWidget {
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The run the Generate button starts; returns at once when a run is already under way.
  void RunGeneration();

  SessionState& Session() { return session_; }

  // Shows what a run with the current texts would make, or why it would fail.
  void UpdateSummary();

  // The save dialog behind the path prompt's Browse button (the platform's by default).
  void SetSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
  // How long a run works after the frame prompt before its progress is shown.
  void SetProgressDelay(int milliseconds);
  // What ends the program when SIGINT or SIGTERM came during a run (EndWithSignal by default).
  void SetSignalEnd(std::function<void(int signal)> end) { signalEnd_ = std::move(end); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* AddLabel(std::string_view name, std::string_view caption, const Twips& place);
  QLineEdit* AddField(std::string_view name, std::string_view text, const Twips& place);
  // Places a control by its rectangle in twips (1440 to the inch) at the screen's logical DPI.
  void Place(QWidget* control, const Twips& place) const;
  int Pixels(int twips) const;
  void FitFont();
  void AddBelowTheButton();
  // Places what grows with the window: the summary line, the preview and its controls.
  void PlaceGrowing();
  // Takes input from the fields, the check box and Generate, or takes it away during a run.
  void TakeInput(bool take);
  // What the prompts of the next run start with.
  PromptStart NextPrompts() const;
  // What a run with the window's current fields and check boxes reads.
  RunRequest Request() const;
  // The path of the last document written since the window opened ("" before the first).
  QString LastWritten() const;

  SessionState session_;
  bool running_ = false;
  // The window was closed while the run worked.
  bool closedDuringRun_ = false;
  FieldBoxes fields_{};  // by Field
  SaveDialog saveDialog_ = PlatformSaveDialog();
  std::function<void(int signal)> signalEnd_;
  QPushButton* generateButton_ = nullptr;
  QCheckBox* writeMesh_ = nullptr;
  QCheckBox* loop_ = nullptr;
  QCheckBox* gltfUpright_ = nullptr;
  SummaryLine* summary_ = nullptr;
  RunProgress* progress_ = nullptr;
  WakeView* preview_ = nullptr;
  QTimer* summaryTimer_ = nullptr;  // one update after a burst of typing
};

}  // namespace wakegen
