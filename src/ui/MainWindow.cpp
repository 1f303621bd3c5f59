#include "ui/MainWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <new>

#include "generator/GenerationRun.h"
#include "generator/WakeModel.h"
#include "generator/WakeSummary.h"
#include "generator/WindowTexts.h"
#include "output/DocumentFormat.h"
#include "output/RunError.h"
#include "platform/SaveSignals.h"
#include "platform/System.h"
#include "skeleton/Thread.h"
#include "ui/RunProgress.h"
#include "ui/SummaryLine.h"
#include "ui/WakeView.h"
#include "ui/WindowHost.h"

namespace wakegen {

namespace {

constexpr Twips kIntensityLabelPlace = {2040, 2400, 615, 255};
constexpr Twips kIntensityFieldPlace = {2760, 2400, 1695, 285};
constexpr Twips kGenerateButtonPlace = {2760, 2760, 1695, 255};
// Below the fields: the loop check box left of the Generate button, the upright and mesh check
// boxes under it, then the summary line (where a long run shows its progress) and the preview.
// The controls above the preview keep their places; the summary line, the preview's controls and
// the preview itself reach to the window's right edge, and the preview down to its bottom,
// however large it is made.
constexpr Twips kLoopPlace = {1440, 2760, 1215, 255};
constexpr Twips kWriteMeshPlace = {2760, 3090, 1950, 255};
constexpr Twips kGltfUprightPlace = {240, 3090, 2400, 255};
constexpr Twips kPreviewControlsPlace = {4800, 3060, 5415, 315};
constexpr Twips kSummaryPlace = {240, 3390, 9915, 480};
constexpr Twips kProgressPlace = {240, 3390, 9915, 480};
constexpr Twips kPreviewPlace = {240, 3900, 9915, 6075};
constexpr int kMarginTwips = 240;                  // right of what reaches the right edge
constexpr int kBottomTwips = 120;                  // below the preview
constexpr Twips kLeastSize = {0, 0, 10395, 6015};  // the smallest the window gets

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(FromView(kWindowTitle));
  setWindowIcon(QIcon(QStringLiteral(":/wakegen.svg")));
  // The background is system colour 9 of the standard scheme, white; on it the texts stay dark
  // whatever the colour scheme says, so that they can be read.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, QColor::fromRgb(kTextRgb));
  setPalette(colours);
  setAutoFillBackground(true);
  resize(Pixels(kPreviewPlace.Left + kPreviewPlace.Width + kMarginTwips),
         Pixels(kPreviewPlace.Top + kPreviewPlace.Height + kBottomTwips));
  setMinimumSize(Pixels(kLeastSize.Width), Pixels(kLeastSize.Height));

  // In tab order; the labels take no focus, so Tab goes from field to field to the button.
  // Each label is the buddy of its field, so that assistive tools name the field by it.
  for (const FieldInfo& field : kFields) {
    QLabel* label = AddLabel(field.LabelControl, field.Caption, field.LabelPlace);
    QLineEdit* box = AddField(field.Control, field.Default, field.BoxPlace);
    box->setToolTip(FromView(field.Tooltip));
    label->setBuddy(box);
    fields_[static_cast<std::size_t>(field.Id)] = box;
  }
  AddLabel("lblIntensity", kIntensityCaption, kIntensityLabelPlace)
      ->setBuddy(AddField("txtIntensity", kIntensityText, kIntensityFieldPlace));

  generateButton_ = new QPushButton(QStringLiteral("Generate"), this);
  generateButton_->setObjectName(QStringLiteral("cmdGenerate"));
  // Enter on the focused button presses it, as Space does.
  generateButton_->setAutoDefault(true);
  Place(generateButton_, kGenerateButtonPlace);
  connect(generateButton_, &QPushButton::clicked, this, [this] { RunGeneration(); });

  for (auto [name, text, top] :
       {std::tuple{"lblSpeedHelp", kSpeedHelp, 120}, std::tuple{"lblSkinHelp", kSkinHelp, 1080}}) {
    QLabel* help = AddLabel(name, text, {4560, top, 5655, 735});
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
  }
  FitFont();
  AddBelowTheButton();
  fields_.front()->setFocus();
}

void MainWindow::AddBelowTheButton() {
  loop_ = new QCheckBox(QStringLiteral("Loop"), this);
  loop_->setObjectName(QStringLiteral("chkLoop"));
  loop_->setToolTip(
      QStringLiteral("The frame count is the period: every thread pair starts a new wave each "
                     "period, and the last frame is posed as the first, so a looping player "
                     "shows no seam."));
  Place(loop_, kLoopPlace);
  writeMesh_ = new QCheckBox(FromView(kWriteMeshCaption), this);
  writeMesh_->setObjectName(QStringLiteral("chkWriteMesh"));
  Place(writeMesh_, kWriteMeshPlace);
  gltfUpright_ = new QCheckBox(QStringLiteral("Upright (glTF)"), this);
  gltfUpright_->setObjectName(QStringLiteral("chkGltfUpright"));
  gltfUpright_->setToolTip(QStringLiteral(
      "A glTF document keeps the rig's own frame (spine along +Y) instead of lying on the "
      "ground plane of a Y-up scene"));
  Place(gltfUpright_, kGltfUprightPlace);
  summary_ = new SummaryLine(this);
  progress_ = new RunProgress(this);
  preview_ = new WakeView(this);
  PlaceGrowing();
  summaryTimer_ = new QTimer(this);
  summaryTimer_->setSingleShot(true);
  summaryTimer_->setInterval(0);
  connect(summaryTimer_, &QTimer::timeout, this, [this] { UpdateSummary(); });
  for (QLineEdit* field : findChildren<QLineEdit*>()) {
    connect(field, &QLineEdit::textChanged, summaryTimer_, qOverload<>(&QTimer::start));
  }
  connect(loop_, &QCheckBox::toggled, summaryTimer_, qOverload<>(&QTimer::start));
  UpdateSummary();
}

void MainWindow::PlaceGrowing() {
  if (preview_ == nullptr) {
    return;
  }
  const int right = width() - Pixels(kMarginTwips);
  const auto toRight = [&](QWidget* control, const Twips& place) {
    control->setGeometry(Pixels(place.Left), Pixels(place.Top),
                         std::max(right - Pixels(place.Left), Pixels(place.Width) / 4),
                         Pixels(place.Height));
  };
  toRight(summary_, kSummaryPlace);
  toRight(progress_, kProgressPlace);
  toRight(preview_->Controls(), kPreviewControlsPlace);
  const int top = Pixels(kPreviewPlace.Top);
  preview_->setGeometry(Pixels(kPreviewPlace.Left), top,
                        std::max(right - Pixels(kPreviewPlace.Left), 1),
                        std::max(height() - Pixels(kBottomTwips) - top, 1));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceGrowing();
}

RunRequest MainWindow::Request() const {
  RunRequest request;
  request.Texts = TextsOf(fields_);
  request.Settings.Mesh = writeMesh_->isChecked();
  request.Settings.Loop = loop_->isChecked();
  request.Settings.Upright = gltfUpright_->isChecked();
  request.Budget = MemoryBudgetBytes();
  return request;
}

QString MainWindow::LastWritten() const {
  return session_.LastWritten ? QString::fromStdString(session_.LastWritten->Path) : QString();
}

void MainWindow::UpdateSummary() {
  const RunRequest request = Request();
  try {
    const WakeSummary summary = Summarize(request, session_.BoneCounter);
    QString text = QString::fromStdString(SummaryText(summary));
    // After a glTF, the line tells what the next glTF holds, with the warning of a slow import.
    const bool gltf = session_.LastWritten.has_value() &&
                      FormatFromPath(session_.LastWritten->Path) != DocumentFormat::An8;
    const auto addGltf = [&](const WakeScene& scene) {
      if (gltf) {
        text += QStringLiteral("; ") +
                QString::fromStdString(GltfText(
                    summary, SummarizeGltf(scene, request.Settings.FramesPerSecond, false)));
      }
    };
    if (static_cast<std::uint64_t>(summary.Bones) > kMaxModelBones) {
      if (gltf) {
        addGltf(BuildWakeModel(request, session_.BoneCounter));
      }
      preview_->Show(std::nullopt, QString::fromStdString(TooLargeToDrawText(
                                       static_cast<std::uint64_t>(summary.Bones), kNoBreakSpace)));
    } else {
      const WakeScene scene = BuildWakeModel(request, session_.BoneCounter);
      addGltf(scene);
      text += QString::fromStdString(UnplacedText(scene.UnplacedThreads()));
      preview_->Show(scene);
    }
    summary_->ShowSummary(text);
  } catch (const std::exception& error) {
    summary_->ShowError(QString::fromStdString(SummaryFailureMessage(error)));
    preview_->Show(std::nullopt);
  }
}

void MainWindow::SetProgressDelay(int milliseconds) { progress_->SetDelay(milliseconds); }

void MainWindow::FitFont() {
  // The rectangles were laid out for a narrow 8-point font; with another one the captions
  // could be cut off, so the window's font shrinks until every caption fits its rectangle.
  QFont font = this->font();
  const auto fits = [this](const QFont& candidate) {
    const QFontMetrics metrics(candidate);
    for (const QLabel* label : findChildren<QLabel*>()) {
      const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
      const QRect needed =
          metrics.boundingRect(QRect(0, 0, label->width(), 100000), flags, label->text());
      if (needed.width() > label->width() || needed.height() > label->height()) {
        return false;
      }
    }
    return true;
  };
  for (double size = 8.0; size >= 5.0; size -= 0.25) {
    font.setPointSizeF(size);
    if (fits(font)) {
      break;
    }
  }
  setFont(font);
}

MainWindow::~MainWindow() = default;

void MainWindow::RunGeneration() {
  if (running_) {
    return;
  }
  running_ = true;
  closedDuringRun_ = false;
  QWidget* focused = focusWidget();
  TakeInput(false);
  WindowHost host(*this, *generateButton_);
  host.SetPrompts(NextPrompts(), saveDialog_);
  host.SetProgress(progress_);
  RunRequest request = Request();
  request.Processors = ProcessorBudget();  // asked once a run, not at every edit
  const RunOutcome outcome = wakegen::RunGeneration(request, host, session_);
  if (const int signal = TakePendingSignal(); signal != 0) {
    // The save was cancelled cleanly, or its document was already in place: say which, then
    // end as asked.
    ReportSignal(outcome == RunOutcome::Written);
    (signalEnd_ ? signalEnd_ : EndWithSignal)(signal);
  } else if (closedDuringRun_ && outcome == RunOutcome::Written) {
    // Closed too late to cancel: the window is gone, so the program says what a signal at
    // that moment would, that the document is in place.
    ReportSignal(true);
  }
  const bool cancelledWhileWriting = progress_->Cancelled();
  progress_->Finish();
  // Clicks and keys that came while the run worked are dropped here, on disabled controls:
  // one press, one run.
  QCoreApplication::processEvents();
  TakeInput(true);
  if (focused != nullptr) {
    focused->setFocus();
  }
  running_ = false;
  UpdateSummary();  // the numbering went on
  if (outcome == RunOutcome::Cancelled && cancelledWhileWriting && !host.Path().isEmpty()) {
    summary_->ShowCancelled(QDir::toNativeSeparators(host.Path()));
  }
  if (outcome == RunOutcome::Written) {
    // The size is the file's; its lines are the stream's when that stream wrote all of it (a
    // text document), and not told otherwise.
    const WrittenDocument& written = *session_.LastWritten;
    const auto bytes =
        static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(LastWritten()).size(), 0));
    const bool text = written.Bytes == bytes && written.Lines > 0;
    summary_->ShowWritten(QDir::toNativeSeparators(LastWritten()),
                          text ? std::optional(written.Lines) : std::nullopt, bytes);
  }
}

void MainWindow::TakeInput(bool take) {
  for (QLineEdit* field : findChildren<QLineEdit*>()) {
    field->setEnabled(take);
  }
  writeMesh_->setEnabled(take);
  loop_->setEnabled(take);
  gltfUpright_->setEnabled(take);
  generateButton_->setEnabled(take);
}

PromptStart MainWindow::NextPrompts() const {
  const QString last = LastWritten();
  PromptStart start;
  start.Path = QDir::toNativeSeparators(last);
  start.Folder = last.isEmpty() ? QDir::homePath() : QFileInfo(last).absolutePath();
  return start;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The run is cancelled; the window goes now, the program once the run has ended.
    progress_->Cancel();
    closedDuringRun_ = true;
  }
  event->accept();
}

QLabel* MainWindow::AddLabel(std::string_view name, std::string_view caption, const Twips& place) {
  auto* label = new QLabel(FromView(caption), this);
  label->setObjectName(FromView(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Place(label, place);
  return label;
}

QLineEdit* MainWindow::AddField(std::string_view name, std::string_view text, const Twips& place) {
  auto* field = new QLineEdit(FromView(text), this);
  field->setObjectName(FromView(name));
  Place(field, place);
  return field;
}

void MainWindow::Place(QWidget* control, const Twips& place) const {
  control->setGeometry(Pixels(place.Left), Pixels(place.Top), Pixels(place.Width),
                       Pixels(place.Height));
}

int MainWindow::Pixels(int twips) const {
  return static_cast<int>(std::lround(twips * logicalDpiX() / 1440.0));
}

}  // namespace wakegen
