#pragma once

#include <QElapsedTimer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "scene/WakeScene.h"

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace wakegen {

// The wake in 3D as a run would make it, seen by a fixed oblique camera: the spine, the placed
// threads and, where the wake is small enough, the surface between them, posed with the joint
// angles of the sequence at the current frame. Beside it: Play/Pause, a frame slider from 0 to
// the last key frame, and the frame shown. Plays at Anim8or's 24 frames per second.
class WakeView : public QWidget {
 public:
  explicit WakeView(QWidget* parent = nullptr);
  ~WakeView() override;

  // What to draw: a model, or a reason why there is none (a bad text, a wake too large).
  void Show(std::optional<WakeScene> scene, const QString& reason = QString());

  void SetFrame(int frame);
  int Frame() const;
  int LastFrame() const;
  void Play();
  void Pause();
  bool Playing() const;

  // Play/Pause, the frame slider and the frame shown, in a row for the window to place.
  QWidget* Controls() const { return controls_; }

  const WakeScene* Scene() const { return scene_ ? &*scene_ : nullptr; }
  // The angle bone `bone` (in the model's order) is drawn with at the current frame.
  double DrawnAngle(std::size_t bone) const;
  // How many placed threads the drawing shows, and where the wake lies in it (in pixels).
  std::int64_t DrawnChains() const;
  QRectF DrawnBounds() const { return bounds_; }
  // What the drawing says instead of, or beside, the wake.
  const QString& Note() const { return note_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Camera;
  void Pose();
  void FitCamera();
  QRectF Area() const;

  std::optional<WakeScene> scene_;
  std::vector<BonePose> poses_;  // at the current frame
  std::unique_ptr<Camera> camera_;
  QRectF bounds_;
  QString note_;
  std::size_t threadStep_ = 1;  // every how many'th thread is drawn
  QWidget* controls_;
  QPushButton* play_;
  QSlider* slider_;
  QLabel* frameText_;
  QTimer* timer_;
  QElapsedTimer clock_;  // since Play
  int playFrom_ = 0;     // the frame shown at Play
};

}  // namespace wakegen
