#include "ui/WakeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/SummaryLine.h"

namespace wakegen {

namespace {

const QColor kSpineColour(30, 60, 140);
const QColor kMinusXColour(0, 130, 120);
const QColor kPlusXColour(220, 110, 20);
const QColor kSurfaceColour(70, 130, 200, 70);

constexpr double kFramesPerSecond = kDefaultFrameRate;
constexpr int kNoteHeight = 14;
// Beyond these the drawing thins out the threads and leaves out the surface.
constexpr std::size_t kMaxDrawnBones = 40'000;
constexpr std::int64_t kMaxSurfaceVertices = 20'000;

// An oblique (cabinet) view: the spine runs across the drawing from left to right, the threads'
// rest plane (the water) goes into the depth, drawn upwards and slanted by 30 degrees and halved
// in length, and ripples rise out of the plane along Z, straight up.
const double kDepthSlant = 30.0 * M_PI / 180.0;
constexpr double kDepthShortening = 0.5;
constexpr double kHeightShortening = 0.8;

}  // namespace

// World to screen: the world's axes scaled (so that no wake becomes a line), the oblique
// projection, then the fit into the drawing area.
struct WakeView::Camera {
  double ScaleAlong = 1;   // the spine's axis, Y
  double ScaleAcross = 1;  // the threads' axes, X and Z
  double Zoom = 1;
  QPointF Centre;
  QPointF Middle;  // of the projected rest pose

  QPointF Project(const Vec3& p) const {
    const double x = p.X * ScaleAcross;
    const double y = p.Y * ScaleAlong;
    const double z = p.Z * ScaleAcross;
    // The first thread of a spine bone points along -X: into the depth, upwards.
    const double depth = -x * kDepthShortening;
    return QPointF(y + depth * std::cos(kDepthSlant),
                   depth * std::sin(kDepthSlant) + z * kHeightShortening);
  }
  // Where the rest pose lies in the projection, with room for ripples of up to `reach` / 3.
  QRectF ProjectedExtent(const std::vector<BonePose>& rest, double reach) const {
    double left = 0, right = 0, bottom = 0, top = 0;
    bool first = true;
    for (const BonePose& pose : rest) {
      for (const Vec3& p : {pose.Origin, pose.Tip}) {
        const QPointF uv = Project(p);
        left = first ? uv.x() : std::min(left, uv.x());
        right = first ? uv.x() : std::max(right, uv.x());
        bottom = first ? uv.y() : std::min(bottom, uv.y());
        top = first ? uv.y() : std::max(top, uv.y());
        first = false;
      }
    }
    const double ripple = reach / 3 * ScaleAcross * kHeightShortening;
    return QRectF(QPointF(left, bottom - ripple), QPointF(right, top + ripple));
  }
  QPointF ToScreen(const Vec3& p) const {
    const QPointF uv = Project(p) - Middle;
    return Centre + QPointF(uv.x() * Zoom, -uv.y() * Zoom);
  }
};

WakeView::WakeView(QWidget* parent) : QWidget(parent), camera_(std::make_unique<Camera>()) {
  setObjectName(QStringLiteral("Preview"));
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
  // Each tick shows the frame the clock has reached, so the wake plays at 24 frames per second
  // however often the ticks come.
  connect(timer_, &QTimer::timeout, this, [this] {
    const auto frames =
        static_cast<int>(static_cast<double>(clock_.elapsed()) * kFramesPerSecond / 1000.0);
    slider_->setValue((playFrom_ + frames) % (LastFrame() + 1));
  });
  Pose();
}

WakeView::~WakeView() = default;

void WakeView::Show(std::optional<WakeScene> scene, const QString& reason) {
  scene_ = std::move(scene);
  note_ = reason;
  setToolTip(note_);
  const int last = scene_ ? scene_->LastKeyFrame().value_or(0) : 0;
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
  clock_.start();
  playFrom_ = Frame();
  timer_->start();
  play_->setText(QStringLiteral("Pause"));
}

void WakeView::Pause() {
  timer_->stop();
  play_->setText(QStringLiteral("Play"));
}

bool WakeView::Playing() const { return timer_->isActive(); }

double WakeView::DrawnAngle(std::size_t bone) const {
  return scene_ ? scene_->AngleAt(bone, Frame()) : 0.0;
}

std::int64_t WakeView::DrawnChains() const {
  if (!scene_) {
    return 0;
  }
  const auto placed = scene_->PlacedThreads();
  return std::count_if(placed.begin(), placed.end(),
                       [this](std::size_t t) { return t / 2 % threadStep_ == 0; });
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
  double minY = 0, maxY = 0, reach = 0;
  for (const BonePose& pose : rest) {
    for (const Vec3& p : {pose.Origin, pose.Tip}) {
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
      reach = std::max(reach, std::abs(p.X));
    }
  }
  // The rest pose, with room above and below for the ripples, projected and fitted; an axis
  // that would fill less than 40 % of the drawing is stretched until it fills more of it.
  const QRectF area = Area();
  QRectF extent;
  for (int tries = 0; tries < 6; ++tries) {
    extent = camera_->ProjectedExtent(rest, reach);
    const double zoom = std::min(area.width() / std::max(extent.width(), 1e-9),
                                 area.height() / std::max(extent.height(), 1e-9));
    const double wide = extent.width() * zoom / area.width();
    const double high = extent.height() * zoom / area.height();
    // A root alone places nothing along the spine: its length is not stretched.
    if (wide < 0.4 && maxY - minY > 0 && scene_->SpineDivisions() > 0) {
      camera_->ScaleAlong *= 0.75 / wide;
    } else if (high < 0.4 && reach > 0) {
      camera_->ScaleAcross *= 0.75 / high;
    } else {
      break;
    }
  }
  camera_->Zoom = std::min(area.width() / std::max(extent.width(), 1e-9),
                           area.height() / std::max(extent.height(), 1e-9));
  camera_->Middle = extent.center();
  camera_->Centre = area.center();
  bounds_ = QRectF(area.center() - QPointF(extent.width(), extent.height()) * camera_->Zoom / 2,
                   extent.size() * camera_->Zoom);
  QStringList notes;
  const double stretch = camera_->ScaleAlong / camera_->ScaleAcross;
  if (stretch > 1.5 || stretch < 1 / 1.5) {
    notes << QStringLiteral("not to scale: the %1 stretched %2 times")
                 .arg(stretch > 1 ? QStringLiteral("spine") : QStringLiteral("threads"))
                 .arg(stretch > 1 ? stretch : 1 / stretch, 0, 'g', 3);
  }
  const std::size_t threadBones = scene_->BoneCount();
  threadStep_ = std::max<std::size_t>(1, (threadBones + kMaxDrawnBones - 1) / kMaxDrawnBones);
  if (threadStep_ > 1) {
    notes << QStringLiteral("one thread in %1 drawn").arg(threadStep_);
  }
  if (!scene_->UnplacedThreads().empty()) {
    notes << QStringLiteral("%1 unplaced threads not drawn").arg(scene_->UnplacedThreads().size());
  }
  note_ = notes.join(QStringLiteral("; "));
  setToolTip(note_);
}

void WakeView::resizeEvent(QResizeEvent*) {
  FitCamera();
  update();
}

void WakeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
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

  // The surface: each row follows its thread's joints and tip.
  const WakeSurface surface = scene_->Surface();
  bool surfaceDrawn = false;
  if (surface.VertexCount() <= kMaxSurfaceVertices && surface.QuadCount() > 0) {
    std::vector<QPointF> points(static_cast<std::size_t>(surface.VertexCount()));
    const std::int64_t rowLength = surface.RowLength();
    for (std::size_t r = 0; r < surface.Rows().size(); ++r) {
      const auto first = static_cast<std::size_t>(surface.Rows()[r].FirstBone);
      for (std::int64_t j = 0; j < rowLength; ++j) {
        const auto link = static_cast<std::size_t>(j);
        const Vec3 p =
            j + 1 < rowLength ? poses_[first + link].Origin : poses_[first + link - 1].Tip;
        points[r * static_cast<std::size_t>(rowLength) + link] = camera_->ToScreen(p);
      }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSurfaceColour);
    for (std::int64_t q = 0; q < surface.QuadCount(); ++q) {
      const auto corners = surface.Quad(q);
      const QPointF quad[4] = {points[static_cast<std::size_t>(corners[0])],
                               points[static_cast<std::size_t>(corners[1])],
                               points[static_cast<std::size_t>(corners[2])],
                               points[static_cast<std::size_t>(corners[3])]};
      painter.drawConvexPolygon(quad, 4);
    }
    surfaceDrawn = true;
  }

  // The bones, one batch of lines per colour.
  QVector<QLineF> spine, minusX, plusX;
  bool drawChain = true;
  QVector<QLineF>* side = &minusX;
  for (std::size_t i = 0; i < poses_.size(); ++i) {
    const SceneBone bone = scene_->Bone(i);
    const QLineF line(camera_->ToScreen(poses_[i].Origin), camera_->ToScreen(poses_[i].Tip));
    if (bone.Kind == BoneKind::Spine) {
      spine << line;
      continue;
    }
    if (bone.RestTurn != Turn::None) {  // a chain's first bone
      // Thinned out by pairs, so that both sides stay in the drawing.
      drawChain = static_cast<std::size_t>(bone.Thread / 2) % threadStep_ == 0;
      side = bone.RestTurn == Turn::TowardMinusX ? &minusX : &plusX;
    }
    if (drawChain) {
      *side << line;
    }
  }
  painter.setBrush(Qt::NoBrush);
  for (auto [lines, colour, width] :
       {std::tuple{&minusX, kMinusXColour, 1.5}, std::tuple{&plusX, kPlusXColour, 1.5},
        std::tuple{&spine, kSpineColour, 2.5}}) {
    painter.setPen(QPen(colour, fine ? width : 1.0));
    painter.drawLines(*lines);
  }

  // Above the drawing: the legend, and what the drawing leaves out.
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QFontMetrics metrics(font());
  std::vector<std::pair<QColor, QString>> legend = {{kSpineColour, QStringLiteral("spine")},
                                                    {kMinusXColour, QStringLiteral("threads -X")},
                                                    {kPlusXColour, QStringLiteral("threads +X")}};
  if (surfaceDrawn) {
    legend.emplace_back(kSurfaceColour, QStringLiteral("surface"));
  }
  const double baseline = kNoteHeight / 2.0 + metrics.ascent() / 2.0;
  double x = 8;
  for (const auto& [colour, text] : legend) {
    const double middle = baseline - metrics.ascent() / 2.5;
    painter.setPen(QPen(colour, colour.alpha() < 255 ? 6 : 3));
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
