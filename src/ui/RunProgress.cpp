#include "ui/RunProgress.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "platform/SaveSignals.h"
#include "ui/SummaryLine.h"

namespace wakegen {

namespace {

// The bar counts in thousandths, so that documents of any size fit its int range.
constexpr int kSteps = 1000;
// Events are handled this often while the run works: often enough to paint and to take a
// click on Cancel, seldom enough not to slow the writing.
constexpr int kEventMilliseconds = 30;

}  // namespace

RunProgress::RunProgress(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Progress"));
  setAutoFillBackground(true);  // covers the summary line while shown
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("RunProgress"));
  bar_->setRange(0, kSteps);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cmdCancel"));
  cancel_->setShortcut(Qt::Key_Escape);
  layout->addWidget(bar_, 1, Qt::AlignTop);
  layout->addWidget(cancel_, 0, Qt::AlignTop);
  connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
  hide();
}

void RunProgress::Start() {
  cancelled_ = false;
  done_ = 0;
  total_ = 0;
  started_.start();
  lastEvents_.start();
}

void RunProgress::Cancel() {
  cancelled_ = true;
  CancelSave();
}

bool RunProgress::Update(std::uint64_t done, std::uint64_t total) {
  if (QThread::currentThread() != thread()) {
    return !cancelled_;
  }
  done_ = done;
  total_ = total;
  if (!started_.isValid()) {
    return !cancelled_;
  }
  if (isHidden() && started_.elapsed() >= delay_) {
    show();
    raise();
    cancel_->setFocus();
    lastEvents_.invalidate();
  }
  if (isHidden()) {
    return !cancelled_;
  }
  const double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  bar_->setValue(static_cast<int>(part * kSteps));
  bar_->setFormat(QStringLiteral("Writing: %1 of about %2").arg(SizeText(done), SizeText(total)));
  if (!lastEvents_.isValid() || lastEvents_.elapsed() >= kEventMilliseconds) {
    QCoreApplication::processEvents();
    lastEvents_.start();
  }
  return !cancelled_;
}

void RunProgress::Finish() {
  hide();
  started_.invalidate();
}

}  // namespace wakegen
