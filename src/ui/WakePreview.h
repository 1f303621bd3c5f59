#pragma once

#include <QWidget>
#include <optional>

#include "generator/WakeSummary.h"

namespace wakegen {

// A drawing of the wake a run would make: the spine as a chain of bones from left to right,
// and under each spine bone its chains, the first turned up and the others down, as their
// orientations turn them; scaled to fit.
class WakePreview : public QWidget {
 public:
  explicit WakePreview(QWidget* parent = nullptr);

  // What to draw; nothing clears the drawing.
  void Show(std::optional<WakeSummary> summary);
  // How many chains the drawing shows.
  std::int64_t DrawnChains() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<WakeSummary> summary_;
};

}  // namespace wakegen
