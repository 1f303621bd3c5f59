/*
 * Turns a wake summary into a scaled line drawing. Show stores the summary and requests a repaint;
 * paintEvent then derives every size from it and the widget's current rectangle, so no layout is
 * kept between paints. Spine and chains both go through DrawChain. Without a summary, or with a
 * spine of zero bones, the widget stays blank and DrawnChains gives 0.
 */
#include "ui/WakePreview.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace wakegen {

namespace {

const QColor kSpineColour(30, 60, 140);
const QColor kFirstSideColour(0, 130, 120);
const QColor kOtherSideColour(220, 110, 20);

// A chain of `bones` bones from `start`, one bone every `step`, with a dot at each joint when
// the joints lie far enough apart to be seen.
void DrawChain(QPainter& painter, QPointF start, QPointF step, std::int64_t bones,
               const QColor& colour) {
  painter.setPen(QPen(colour, 2));
  const QPointF end = start + step * static_cast<double>(bones);
  painter.drawLine(start, end);
  // The dots are 3 pixels wide, so joints closer than 4 pixels would run together into a thick
  // line.
  if (std::hypot(step.x(), step.y()) >= 4.0) {
    painter.setBrush(colour);
    for (std::int64_t i = 0; i <= bones; ++i) {
      painter.drawEllipse(start + step * static_cast<double>(i), 1.5, 1.5);
    }
  }
}

}  // namespace

WakePreview::WakePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Preview"));
}

void WakePreview::Show(std::optional<WakeSummary> summary) {
  summary_ = std::move(summary);
  update();
}

std::int64_t WakePreview::DrawnChains() const {
  if (!summary_.has_value() || summary_->SpineBones == 0) {
    return 0;
  }
  return std::accumulate(summary_->ChainsUnder.begin(), summary_->ChainsUnder.end(),
                         std::int64_t{0});
}

void WakePreview::paintEvent(QPaintEvent*) {
  if (!summary_.has_value() || summary_->SpineBones == 0 || summary_->ChainsUnder.empty()) {
    return;
  }
  const WakeSummary& wake = *summary_;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
  // A length counts by its size only, and at least as 1, so a zero or negative one still gives a
  // bone that can be drawn and a spine that can be divided by.
  const double boneLength = std::max(std::abs(static_cast<double>(wake.SpineLength)), 1.0);
  const double chainBone = std::max(std::abs(static_cast<double>(wake.ThreadLength)), 1.0);
  const double spine = static_cast<double>(wake.SpineBones) * boneLength;
  const double reach = static_cast<double>(wake.BonesPerThread) * chainBone;
  // One scale for both directions keeps the proportions; the reach counts twice because chains go
  // both ways from the spine. In an area of 400 by 200, a spine of 100 and a reach of 50 give
  // min(4, 2) = 2.
  const double scale = std::min(area.width() / spine, area.height() / (2.0 * reach));
  const QPointF origin(area.center().x() - spine * scale / 2.0, area.center().y());
  DrawChain(painter, origin, QPointF(boneLength * scale, 0), wake.SpineBones, kSpineColour);
  for (std::size_t i = 0; i < wake.ChainsUnder.size(); ++i) {
    // A chain hangs from the tip of its spine bone.
    const QPointF tip = origin + QPointF(static_cast<double>(i + 1) * boneLength * scale, 0);
    // Screen y grows downwards, so the negative step draws upwards. A count of 1 passes only this
    // test; a count of 2 passes the next one too and adds the chain below.
    if (wake.ChainsUnder[i] > 0) {
      DrawChain(painter, tip, QPointF(0, -chainBone * scale), wake.BonesPerThread,
                kFirstSideColour);
    }
    if (wake.ChainsUnder[i] > 1) {
      DrawChain(painter, tip, QPointF(0, chainBone * scale), wake.BonesPerThread, kOtherSideColour);
    }
  }
}

}  // namespace wakegen
