#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "scene/WakeScene.h"

class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace wakegen {

// The wake in 3D as a run would make it, posed with the joint angles of the sequence at the
// current frame: the spine, the placed threads and, where the wake is small enough, the surface
// between them, lit from above so that its ripples show as shape. A perspective camera looks at
// the wake from above the water; drag to turn it around the wake, the wheel to zoom, a double
// click to go back to the first view. Beside it: Play/Pause, a frame slider from 0 to the last
// key frame (or the loop's period), and the frame shown. Plays at Anim8or's 24 frames per second.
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

  // Milliseconds on a clock that never goes back; playing shows the frame it has reached.
  using Clock = std::function<std::int64_t()>;
  void SetClock(Clock clock);
  // While playing: shows the frame the clock has reached since Play (the timer's tick).
  void Tick();

  // Where the camera stands: turned about the vertical by Yaw and raised by Pitch (degrees)
  // around the wake, and how far it zooms in (1: the wake fits the drawing).
  struct Orbit {
    double Yaw = 0;
    double Pitch = 0;
    double Zoom = 1;
    bool operator==(const Orbit&) const = default;
  };
  Orbit View() const { return orbit_; }
  // The first view: from the +X side, a little to the side and above the water.
  static Orbit FirstView();
  void ResetView();

  // Play/Pause, the frame slider and the frame shown, in a row for the window to place.
  QWidget* Controls() const { return controls_; }

  const WakeScene* Scene() const { return scene_ ? &*scene_ : nullptr; }
  // The angle bone `bone` (in the model's order) is drawn with at the current frame.
  double DrawnAngle(std::size_t bone) const;
  // How many placed threads the drawing shows, and where the wake's box (its rest pose with
  // room for the ripples) lies in it (in pixels).
  std::int64_t DrawnChains() const;
  QRectF DrawnBounds() const { return bounds_; }
  // What the drawing says instead of, or beside, the wake.
  const QString& Note() const { return note_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Camera;
  void Pose();
  // Measures the wake (the scales that keep it from being a line) and aims the camera.
  void FitCamera();
  // Places the camera for the current orbit and fits the wake's box into the drawing.
  void AimCamera();
  QRectF Area() const;

  std::optional<WakeScene> scene_;
  std::vector<BonePose> poses_;  // at the current frame
  std::unique_ptr<Camera> camera_;
  Orbit orbit_ = FirstView();
  QRectF bounds_;
  QString note_;
  std::size_t threadStep_ = 1;  // every how many'th thread is drawn
  QWidget* controls_;
  QPushButton* play_;
  QSlider* slider_;
  QLabel* frameText_;
  QTimer* timer_;
  Clock clock_;
  std::int64_t playStart_ = 0;  // the clock at Play
  int playFrom_ = 0;            // the frame shown at Play
  std::optional<QPointF> dragFrom_;
};

}  // namespace wakegen
