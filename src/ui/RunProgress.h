#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <atomic>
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
  // `done` of `total` bytes are written; false once Cancel was pressed. From another thread
  // than the window's (the document's last step), it only tells whether Cancel was pressed.
  bool Update(std::uint64_t done, std::uint64_t total);
  // The run waits for the disk: the bar is shown once the delay has passed, as Update does.
  void Wait() { Update(done_, total_); }
  // Hides the bar at the end of a run.
  void Finish();
  // Ends the run at its next step, as Cancel does; a save ends at its next block or just before
  // its rename.
  void Cancel();
  // Whether Cancel was pressed (or the window closed) during this run.
  bool Cancelled() const { return cancelled_; }
  // How long the work may take before the bar is shown.
  void SetDelay(int milliseconds) { delay_ = milliseconds; }

 private:
  QProgressBar* bar_;
  QPushButton* cancel_;
  QElapsedTimer started_;
  QElapsedTimer lastEvents_;
  int delay_ = 500;
  std::atomic<bool> cancelled_{false};
  std::uint64_t done_ = 0;  // the last progress shown
  std::uint64_t total_ = 0;
};

}  // namespace wakegen
