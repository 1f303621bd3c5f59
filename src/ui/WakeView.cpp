#include "ui/WakeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "generator/WakeModel.h"
#include "ui/SummaryLine.h"

namespace wakegen {

namespace {

const QColor kSpineColour(30, 60, 140);
const QColor kMinusXColour(0, 130, 120);
const QColor kPlusXColour(220, 110, 20);
// The water: lit from above, darker where it turns away from the light.
const QColor kWaterColour(60, 130, 190);
const QColor kSkyColour(235, 242, 250);

constexpr double kFramesPerSecond = kDefaultFrameRate;
constexpr int kNoteHeight = 14;
// Beyond these the drawing thins out the threads and leaves out the surface.
constexpr std::size_t kMaxDrawnBones = 40'000;
constexpr std::int64_t kMaxSurfaceVertices = 20'000;

constexpr double kDegree = std::numbers::pi / 180;
// The camera stands this many times the wake box's half diagonal from its middle: far enough to
// see all of it, near enough to see it in perspective.
constexpr double kDistance = 2.6;
// Degrees the camera turns for each pixel dragged, and the zoom of one step of the wheel.
constexpr double kDegreesPerPixel = 0.4;
constexpr double kZoomPerStep = 1.15;
constexpr double kLeastZoom = 0.2;
constexpr double kMostZoom = 50;
constexpr double kMostPitch = 89;

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
Vec3 Unit(const Vec3& v) {
  const double length = Length(v);
  return length > 0 ? (1 / length) * v : Vec3{0, 0, 1};
}

// A low light from the +X side, so that the slopes of a ripple differ in brightness.
const Vec3 kLight = Unit({0.8, -0.3, 0.55});

// The smallest rectangle holding all of `points` (which may all lie on a line).
QRectF Enclosing(const std::vector<QPointF>& points) {
  double left = points.front().x(), right = left;
  double top = points.front().y(), bottom = top;
  for (const QPointF& p : points) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// World to screen. The world's axes are first scaled (so that no wake becomes a line): the
// spine's axis Y by ScaleAlong, the threads' X and the ripples' Z by ScaleAcross. Z is up: the
// water is the XY plane. Then a perspective view from Eye towards Target, fitted to the drawing.
struct WakeView::Camera {
  double ScaleAlong = 1;
  double ScaleAcross = 1;
  Vec3 Low, High;  // the wake's box, scaled: its rest pose with room for the ripples
  Vec3 Target;
  Vec3 Eye;
  Vec3 Right{0, 1, 0}, Up{0, 0, 1}, Forward{-1, 0, 0};
  double Focal = 1;  // pixels per unit of x / depth
  QPointF Centre;    // of the drawing area
  QPointF Middle;    // of the box's projection, before Focal

  Vec3 Scaled(const Vec3& p) const {
    return {p.X * ScaleAcross, p.Y * ScaleAlong, p.Z * ScaleAcross};
  }
  // The camera's coordinates of a world point: across, up and depth.
  Vec3 InView(const Vec3& p) const {
    const Vec3 v = Scaled(p) - Eye;
    return {Dot(v, Right), Dot(v, Up), Dot(v, Forward)};
  }
  // Whether a point in the camera's coordinates lies in front of it.
  bool Visible(const Vec3& v) const { return v.Z > 1e-6 * Length(High - Low) + 1e-12; }
  QPointF Projected(const Vec3& v) const { return QPointF(v.X / v.Z, -v.Y / v.Z); }
  QPointF ToScreen(const Vec3& v) const { return Centre + Focal * (Projected(v) - Middle); }
  std::array<Vec3, 8> Corners() const {
    std::array<Vec3, 8> corners;
    for (int c = 0; c < 8; ++c) {
      corners[static_cast<std::size_t>(c)] = {(c & 1) != 0 ? High.X : Low.X,
                                              (c & 2) != 0 ? High.Y : Low.Y,
                                              (c & 4) != 0 ? High.Z : Low.Z};
    }
    return corners;
  }
  // Stands at `orbit` around the box's middle and fits the box's projection into `area`.
  void Aim(const Orbit& orbit, const QRectF& area) {
    Target = 0.5 * (Low + High);
    const double radius = std::max(0.5 * Length(High - Low), 1e-9);
    const double yaw = orbit.Yaw * kDegree;
    const double pitch = orbit.Pitch * kDegree;
    const Vec3 toEye{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw),
                     std::sin(pitch)};
    Eye = Target + kDistance * radius * toEye;
    Forward = -1.0 * toEye;
    Right = Unit(Cross(Forward, {0, 0, 1}));
    Up = Cross(Right, Forward);
    // The box's corners are scaled already.
    std::vector<QPointF> projected;
    for (const Vec3& corner : Corners()) {
      const Vec3 v = corner - Eye;
      projected.push_back(
          Projected({Dot(v, Right), Dot(v, Up), std::max(Dot(v, Forward), 1e-9 * radius)}));
    }
    const QRectF extent = Enclosing(projected);
    Middle = extent.center();
    Centre = area.center();
    const double fit = 0.92 * std::min(area.width() / std::max(extent.width(), 1e-12),
                                       area.height() / std::max(extent.height(), 1e-12));
    Focal = fit * orbit.Zoom;
  }
};

WakeView::WakeView(QWidget* parent)
    : QWidget(parent), camera_(std::make_unique<Camera>()), clock_(SteadyMilliseconds) {
  setObjectName(QStringLiteral("Preview"));
  setCursor(Qt::OpenHandCursor);
  setToolTip(QString());
  // The controls stand in a row of their own, which the window places.
  controls_ = new QWidget(parent);
  controls_->setObjectName(QStringLiteral("PreviewControls"));
  auto* row = new QHBoxLayout(controls_);
  row->setContentsMargins(0, 0, 0, 0);
  play_ = new QPushButton(QStringLiteral("Play"), controls_);
  play_->setObjectName(QStringLiteral("cmdPlay"));
  slider_ = new QSlider(Qt::Horizontal, controls_);
  slider_->setObjectName(QStringLiteral("sldFrame"));
  slider_->setRange(0, 0);
  slider_->setAccessibleName(QStringLiteral("Frame"));
  frameText_ = new QLabel(controls_);
  frameText_->setObjectName(QStringLiteral("lblFrame"));
  frameText_->setMinimumWidth(
      QFontMetrics(font()).horizontalAdvance(QStringLiteral("Frame 99999 of 99999")));
  row->addWidget(play_);
  row->addWidget(slider_, 1);
  row->addWidget(frameText_);
  timer_ = new QTimer(this);
  timer_->setInterval(20);  // twice a frame
  timer_->setTimerType(Qt::PreciseTimer);

  connect(play_, &QPushButton::clicked, this, [this] { Playing() ? Pause() : Play(); });
  connect(slider_, &QSlider::valueChanged, this, [this] {
    Pose();
    update();
  });
  connect(timer_, &QTimer::timeout, this, &WakeView::Tick);
  Pose();
}

WakeView::~WakeView() = default;

WakeView::Orbit WakeView::FirstView() { return {-30, 35, 1}; }

void WakeView::Show(std::optional<WakeScene> scene, const QString& reason) {
  scene_ = std::move(scene);
  note_ = reason;
  setToolTip(note_);
  // A loop shows its whole period; other wakes end at their last key.
  const int last = !scene_                    ? 0
                   : scene_->LoopPeriod() > 0 ? scene_->LoopPeriod()
                                              : scene_->LastKeyFrame().value_or(0);
  const QSignalBlocker quiet(slider_);
  slider_->setRange(0, last);  // keeps the frame where it still exists
  play_->setEnabled(scene_.has_value() && last > 0);
  slider_->setEnabled(scene_.has_value() && last > 0);
  if (!play_->isEnabled()) {
    Pause();
  }
  FitCamera();
  Pose();
  update();
}

void WakeView::SetFrame(int frame) { slider_->setValue(frame); }
int WakeView::Frame() const { return slider_->value(); }
int WakeView::LastFrame() const { return slider_->maximum(); }

void WakeView::Play() {
  if (!play_->isEnabled()) {
    return;
  }
  playStart_ = clock_();
  playFrom_ = Frame();
  timer_->start();
  play_->setText(QStringLiteral("Pause"));
}

void WakeView::Pause() {
  timer_->stop();
  play_->setText(QStringLiteral("Play"));
}

bool WakeView::Playing() const { return timer_->isActive(); }

void WakeView::SetClock(Clock clock) { clock_ = std::move(clock); }

void WakeView::Tick() {
  if (!Playing()) {
    return;
  }
  // The frame the clock has reached, so the wake plays at 24 frames per second however often
  // the ticks come. A loop's last frame is its first, so a loop plays 0 to its period - 1.
  const std::int64_t frames = static_cast<std::int64_t>(static_cast<double>(clock_() - playStart_) *
                                                        kFramesPerSecond / 1000.0);
  const bool loop = scene_ && scene_->LoopPeriod() > 0;
  const std::int64_t cycle = loop ? LastFrame() : std::int64_t{LastFrame()} + 1;
  slider_->setValue(static_cast<int>((playFrom_ + std::max<std::int64_t>(frames, 0)) %
                                     std::max<std::int64_t>(cycle, 1)));
}

void WakeView::ResetView() {
  orbit_ = FirstView();
  AimCamera();
  update();
}

double WakeView::DrawnAngle(std::size_t bone) const {
  return scene_ ? scene_->AngleAt(bone, Frame()) : 0.0;
}

std::int64_t WakeView::DrawnChains() const {
  if (!scene_) {
    return 0;
  }
  const auto placed = scene_->PlacedThreads();
  return std::count_if(placed.begin(), placed.end(),
                       [this](std::size_t t) { return ChainDrawn(t, threadStep_); });
}

void WakeView::Pose() {
  frameText_->setText(QStringLiteral("Frame %1 of %2").arg(Frame()).arg(LastFrame()));
  if (scene_) {
    scene_->WorldPose(Frame(), poses_);
  } else {
    poses_.clear();
  }
}

QRectF WakeView::Area() const {
  return QRectF(0, kNoteHeight, width(), height() - kNoteHeight).adjusted(8, 4, -8, -4);
}

void WakeView::FitCamera() {
  *camera_ = Camera{};
  bounds_ = QRectF();
  threadStep_ = 1;
  if (scene_ && scene_->BoneCount() == 0) {
    note_ = QStringLiteral("%1 unplaced threads").arg(scene_->UnplacedThreads().size());
  }
  if (!scene_ || scene_->BoneCount() == 0) {
    return;
  }
  const std::vector<BonePose> rest = scene_->RestPose();
  Vec3 low = rest.front().Origin;
  Vec3 high = low;
  for (const BonePose& pose : rest) {
    for (const Vec3& p : {pose.Origin, pose.Tip}) {
      low = {std::min(low.X, p.X), std::min(low.Y, p.Y), std::min(low.Z, p.Z)};
      high = {std::max(high.X, p.X), std::max(high.Y, p.Y), std::max(high.Z, p.Z)};
    }
  }
  // The water's two sides: a side that would be less than 40 % of the other is stretched to
  // 60 % of it (a root alone places nothing along the spine: its length is not stretched).
  const double along = high.Y - low.Y;
  const double across = high.X - low.X;
  if (along < 0.4 * across && along > 0 && scene_->SpineDivisions() > 0) {
    camera_->ScaleAlong = 0.6 * across / along;
  } else if (across < 0.4 * along && across > 0) {
    camera_->ScaleAcross = 0.6 * along / across;
  }
  // Room above and below the water for ripples of up to a third of the threads' reach.
  const double reach = std::max(std::abs(low.X), std::abs(high.X));
  camera_->Low = camera_->Scaled({low.X, low.Y, std::min(low.Z, -reach / 3)});
  camera_->High = camera_->Scaled({high.X, high.Y, std::max(high.Z, reach / 3)});
  AimCamera();

  QStringList notes;
  const double stretch = camera_->ScaleAlong / camera_->ScaleAcross;
  if (stretch > 1.5 || stretch < 1 / 1.5) {
    notes << QStringLiteral("not to scale: the %1 stretched %2 times")
                 .arg(stretch > 1 ? QStringLiteral("spine") : QStringLiteral("threads"))
                 .arg(stretch > 1 ? stretch : 1 / stretch, 0, 'g', 3);
  }
  threadStep_ = ThinningStep(*scene_, kMaxDrawnBones);
  if (threadStep_ > 1) {
    notes << QStringLiteral("one thread in %1 drawn").arg(threadStep_);
  }
  if (!scene_->UnplacedThreads().empty()) {
    notes << QStringLiteral("%1 unplaced threads not drawn").arg(scene_->UnplacedThreads().size());
  }
  note_ = notes.join(QStringLiteral("; "));
  setToolTip(note_);
}

void WakeView::AimCamera() {
  bounds_ = QRectF();
  if (!scene_ || scene_->BoneCount() == 0) {
    return;
  }
  camera_->Aim(orbit_, Area());
  std::vector<QPointF> corners;
  for (const Vec3& corner : camera_->Corners()) {
    const Vec3 v = corner - camera_->Eye;
    corners.push_back(
        camera_->ToScreen({Dot(v, camera_->Right), Dot(v, camera_->Up), Dot(v, camera_->Forward)}));
  }
  bounds_ = Enclosing(corners);
}

void WakeView::resizeEvent(QResizeEvent*) {
  AimCamera();
  update();
}

void WakeView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  }
}

void WakeView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_ || (event->buttons() & Qt::LeftButton) == 0) {
    return;
  }
  // Dragging sideways turns the camera about the vertical, up and down raises or lowers it.
  const QPointF moved = event->position() - *dragFrom_;
  dragFrom_ = event->position();
  orbit_.Yaw = std::remainder(orbit_.Yaw - moved.x() * kDegreesPerPixel, 360.0);
  orbit_.Pitch = std::clamp(orbit_.Pitch + moved.y() * kDegreesPerPixel, -kMostPitch, kMostPitch);
  AimCamera();
  update();
}

void WakeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dragFrom_.reset();
    setCursor(Qt::OpenHandCursor);
  }
}

void WakeView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    ResetView();
  }
}

void WakeView::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) {
    return;
  }
  orbit_.Zoom = std::clamp(orbit_.Zoom * std::pow(kZoomPerStep, steps), kLeastZoom, kMostZoom);
  AimCamera();
  update();
  event->accept();
}

void WakeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kSkyColour);
  painter.setPen(QColor::fromRgb(kTextRgb));
  const QRectF area = Area();
  if (!scene_ || poses_.empty()) {
    const QString why =
        !scene_ ? note_
                : QStringLiteral("No bones in the figure to draw") +
                      (note_.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + note_ + '.');
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, why);
    return;
  }
  const bool fine = poses_.size() <= 5000;
  painter.setRenderHint(QPainter::Antialiasing, fine);
  painter.setClipRect(area);
  const Camera& camera = *camera_;

  // The surface: each row follows its thread's joints and tip. Its quads are drawn from the
  // farthest to the nearest, each as bright as it faces the light, from either side.
  const WakeSurface surface = scene_->Surface();
  bool surfaceDrawn = false;
  if (surface.VertexCount() <= kMaxSurfaceVertices && surface.QuadCount() > 0) {
    std::vector<Vec3> world(static_cast<std::size_t>(surface.VertexCount()));
    std::vector<Vec3> seen(world.size());
    const std::int64_t rowLength = surface.RowLength();
    for (std::size_t r = 0; r < surface.Rows().size(); ++r) {
      const auto first = static_cast<std::size_t>(surface.Rows()[r].FirstBone);
      for (std::int64_t j = 0; j < rowLength; ++j) {
        const auto link = static_cast<std::size_t>(j);
        const std::size_t v = r * static_cast<std::size_t>(rowLength) + link;
        world[v] = camera.Scaled(j + 1 < rowLength ? poses_[first + link].Origin
                                                   : poses_[first + link - 1].Tip);
        seen[v] = camera.InView(j + 1 < rowLength ? poses_[first + link].Origin
                                                  : poses_[first + link - 1].Tip);
      }
    }
    struct Face {
      double Depth;
      std::int64_t Quad;
      double Light;
    };
    std::vector<Face> faces;
    faces.reserve(static_cast<std::size_t>(surface.QuadCount()));
    for (std::int64_t q = 0; q < surface.QuadCount(); ++q) {
      const auto c = surface.Quad(q);
      const auto at = [&](int k) {
        return static_cast<std::size_t>(c[static_cast<std::size_t>(k)]);
      };
      if (!camera.Visible(seen[at(0)]) || !camera.Visible(seen[at(1)]) ||
          !camera.Visible(seen[at(2)]) || !camera.Visible(seen[at(3)])) {
        continue;
      }
      const Vec3 normal = Unit(Cross(world[at(2)] - world[at(0)], world[at(3)] - world[at(1)]));
      // Diffuse light from either side, and a highlight where the quad mirrors the light to
      // the camera, so that a ripple's slopes read as shape.
      const Vec3 toEye = Unit(camera.Eye - world[at(0)]);
      const double facing = Dot(normal, toEye) < 0 ? -1 : 1;
      const double diffuse = std::max(0.0, facing * Dot(normal, kLight));
      const Vec3 half = Unit(kLight + toEye);
      const double shine = std::pow(std::max(0.0, facing * Dot(normal, half)), 40);
      const double depth = seen[at(0)].Z + seen[at(1)].Z + seen[at(2)].Z + seen[at(3)].Z;
      faces.push_back({depth, q, 0.3 + 0.8 * diffuse + 0.6 * shine});
    }
    std::sort(faces.begin(), faces.end(),
              [](const Face& a, const Face& b) { return a.Depth > b.Depth; });
    for (const Face& face : faces) {
      const auto c = surface.Quad(face.Quad);
      QPointF quad[4];
      for (std::size_t k = 0; k < 4; ++k) {
        quad[k] = camera.ToScreen(seen[static_cast<std::size_t>(c[k])]);
      }
      const auto channel = [&](int value) {
        return std::clamp(static_cast<int>(value * face.Light), 0, 255);
      };
      const QColor shade(channel(kWaterColour.red()), channel(kWaterColour.green()),
                         channel(kWaterColour.blue()));
      painter.setPen(QPen(shade, 0.8));  // closes the hairline gaps between quads
      painter.setBrush(shade);
      painter.drawConvexPolygon(quad, 4);
    }
    surfaceDrawn = true;
  }

  // The bones, one batch of lines per colour.
  QVector<QLineF> spine, minusX, plusX;
  ForEachDrawnBone(*scene_, threadStep_, [&](std::size_t i, DrawnWith with) {
    const Vec3 from = camera.InView(poses_[i].Origin);
    const Vec3 to = camera.InView(poses_[i].Tip);
    if (camera.Visible(from) && camera.Visible(to)) {
      (with == DrawnWith::Spine    ? spine
       : with == DrawnWith::MinusX ? minusX
                                   : plusX)
          << QLineF(camera.ToScreen(from), camera.ToScreen(to));
    }
  });
  painter.setBrush(Qt::NoBrush);
  const double threadWidth = surfaceDrawn ? 1.0 : 1.5;
  for (auto [lines, colour, width] :
       {std::tuple{&minusX, kMinusXColour, threadWidth},
        std::tuple{&plusX, kPlusXColour, threadWidth}, std::tuple{&spine, kSpineColour, 2.5}}) {
    painter.setPen(QPen(colour, fine ? width : 1.0));
    painter.drawLines(*lines);
  }

  // Above the drawing: the legend, and what the drawing leaves out.
  painter.setClipping(false);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QFontMetrics metrics(font());
  std::vector<std::pair<QColor, QString>> legend = {{kSpineColour, QStringLiteral("spine")},
                                                    {kMinusXColour, QStringLiteral("threads -X")},
                                                    {kPlusXColour, QStringLiteral("threads +X")}};
  if (surfaceDrawn) {
    legend.emplace_back(kWaterColour, QStringLiteral("surface"));
  }
  const double baseline = kNoteHeight / 2.0 + metrics.ascent() / 2.0;
  double x = 8;
  for (const auto& [colour, text] : legend) {
    const double middle = baseline - metrics.ascent() / 2.5;
    painter.setPen(QPen(colour, text == QStringLiteral("surface") ? 6 : 3));
    painter.drawLine(QPointF(x, middle), QPointF(x + 14, middle));
    painter.setPen(QColor::fromRgb(kTextRgb));
    painter.drawText(QPointF(x + 18, baseline), text);
    x += 18 + metrics.horizontalAdvance(text) + 12;
  }
  const QRectF room(x, 0, width() - x - 8, kNoteHeight);
  painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                   metrics.elidedText(note_, Qt::ElideRight, static_cast<int>(room.width())));
}

}  // namespace wakegen
