#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <cstdint>

class QProgressBar;
class QPushButton;

namespace wakegen {

// The progress of a long run's writing: a bar and a Cancel button, shown once the work after
// the frame prompt has taken longer than a moment. While shown, the window goes on painting and
// Cancel can be pressed; the run's inputs are disabled by the window meanwhile.
class RunProgress : public QWidget {
 public:
  explicit RunProgress(QWidget* parent);

  // The frame prompt was answered: the run's long work starts now.
  void Start();
  // `done` of `total` bytes are written; false once Cancel was pressed.
  bool Update(std::uint64_t done, std::uint64_t total);
  // Hides the bar at the end of a run.
  void Finish();
  // Ends the run at its next step, as Cancel does.
  void Cancel() { cancelled_ = true; }
  // How long the work may take before the bar is shown.
  void SetDelay(int milliseconds) { delay_ = milliseconds; }

 private:
  QProgressBar* bar_;
  QPushButton* cancel_;
  QElapsedTimer started_;
  QElapsedTimer lastEvents_;
  int delay_ = 500;
  bool cancelled_ = false;
};

}  // namespace wakegen
