#include "ui/Form1.h"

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

#include "document/RunError.h"
#include "generator/GenerationRun.h"
#include "generator/WakeSummary.h"
#include "ui/RunProgress.h"
#include "ui/SummaryLine.h"
#include "ui/WakePreview.h"
#include "ui/WindowHost.h"

namespace wakegen {

namespace {

constexpr int kFieldLeft = 2760;
constexpr int kFieldWidth = 1695;
constexpr int kFieldHeight = 285;

const char kSpeedHelp[] =
    "To have smoother looking wakes, set the speed higher.  Anim8or will keyframe the bones, "
    "instead of my program doing it, but the result (maybe) will be the rest of the bones in a "
    "chain going kinda wonky.";
const char kSkinHelp[] =
    "All the bones come pre-skinned to object01, so if you have an object01 in your file, change "
    "it's name and create a mesh for the bones to be skinned onto.  The best solution is to "
    "create a square n-gon and subdivide it repeatedly.";

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(QIcon(QStringLiteral(":/wakegen.svg")));
  // The background is system colour 9 of the standard scheme, white; on it the texts stay dark
  // whatever the colour scheme says, so that they can be read.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, QColor::fromRgb(kTextRgb));
  setPalette(colours);
  setAutoFillBackground(true);
  resize(Pixels(10395), Pixels(6015));

  // In tab order; the labels take no focus, so Tab goes from field to field to the button.
  // Each label is the buddy of its field, so that assistive tools name the field by it.
  QLabel* label1 = AddLabel("Label1", QStringLiteral("Spine Divisions"), 1440, 360, 1215, 255);
  QLineEdit* first = AddField(Field::SpineDivs, 360);
  label1->setBuddy(first);
  AddLabel("Label2", QStringLiteral("Length Between Divisions"), 720, 720, 1935, 255)
      ->setBuddy(AddField(Field::SpineLength, 720));
  AddLabel("Label3", QStringLiteral("Thread Divisions"), 1320, 1200, 1335, 255)
      ->setBuddy(AddField(Field::ThrDiv, 1200));
  AddLabel("Label4", QStringLiteral("Length Between Divisions"), 720, 1560, 1935, 255)
      ->setBuddy(AddField(Field::ThrLen, 1560));
  AddLabel("Label5", QStringLiteral("Speed (# frames/node)"), 840, 2040, 1815, 255)
      ->setBuddy(AddField(Field::Speed, 2040));
  AddLabel("Label6", QStringLiteral("Intesity"), 2040, 2400, 615, 255)
      ->setBuddy(AddField("Text6", QStringLiteral("Not Now"), 2400));

  command1_ = new QPushButton(QStringLiteral("Generate"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  // Enter on the focused button presses it, as Space does.
  command1_->setAutoDefault(true);
  Place(command1_, kFieldLeft, 2760, kFieldWidth, 255);
  connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });

  for (auto [name, text, top] :
       {std::tuple{"Label7", kSpeedHelp, 120}, std::tuple{"Label8", kSkinHelp, 1080}}) {
    QLabel* help = AddLabel(name, QString::fromLatin1(text), 4560, top, 5655, 735);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
  }
  FitFont();
  AddBelowTheButton();
  first->setFocus();
}

void Form1::AddBelowTheButton() {
  writeMesh_ = new QCheckBox(QStringLiteral("Write the mesh object01"), this);
  writeMesh_->setObjectName(QStringLiteral("chkWriteMesh"));
  Place(writeMesh_, kFieldLeft, 3090, 3600, 255);
  summary_ = new SummaryLine(this);
  Place(summary_, 240, 3390, 9915, 480);
  progress_ = new RunProgress(this);
  Place(progress_, 240, 3390, 9915, 285);
  preview_ = new WakePreview(this);
  Place(preview_, 240, 3900, 9915, 1995);
  summaryTimer_ = new QTimer(this);
  summaryTimer_->setSingleShot(true);
  summaryTimer_->setInterval(0);
  connect(summaryTimer_, &QTimer::timeout, this, [this] { UpdateSummary(); });
  for (QLineEdit* field : findChildren<QLineEdit*>()) {
    connect(field, &QLineEdit::textChanged, summaryTimer_, qOverload<>(&QTimer::start));
  }
  UpdateSummary();
}

void Form1::UpdateSummary() {
  WindowHost host(*this, *command1_);
  try {
    const WakeSummary summary = Summarize(host, globals_.BoneCounter);
    summary_->ShowSummary(QString::fromStdString(SummaryText(summary)));
    preview_->Show(summary);
  } catch (const RunError& error) {
    summary_->ShowError(QString::fromUtf8(error.what()));
    preview_->Show(std::nullopt);
  }
}

void Form1::SetProgressDelay(int milliseconds) { progress_->SetDelay(milliseconds); }

void Form1::FitFont() {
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

Form1::~Form1() = default;

void Form1::Command1_Click() {
  if (running_) {
    return;
  }
  running_ = true;
  QWidget* focused = focusWidget();
  TakeInput(false);
  WindowHost host(*this, *command1_);
  host.SetPrompts(NextPrompts(), saveDialog_);
  host.SetProgress(progress_);
  host.SetWriteMesh(writeMesh_->isChecked());
  const RunOutcome outcome = wakegen::Command1_Click(host, globals_);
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
  if (outcome == RunOutcome::Written) {
    lastWritten_ = host.Path();
    summary_->ShowWritten(QDir::toNativeSeparators(lastWritten_),
                          globals_.OutputStream->LinesWritten(),
                          globals_.OutputStream->BytesWritten());
  }
}

void Form1::TakeInput(bool take) {
  for (QLineEdit* field : findChildren<QLineEdit*>()) {
    field->setEnabled(take);
  }
  writeMesh_->setEnabled(take);
  command1_->setEnabled(take);
}

PromptStart Form1::NextPrompts() {
  PromptStart start;
  start.Path = QDir::toNativeSeparators(lastWritten_);
  start.Folder = lastWritten_.isEmpty() ? QDir::homePath() : QFileInfo(lastWritten_).absolutePath();
  WindowHost host(*this, *command1_);
  try {
    const WakeSummary summary = Summarize(host, globals_.BoneCounter);
    if (summary.LastKeyFrame.has_value()) {
      start.Frames = QString::number(*summary.LastKeyFrame);
    }
  } catch (const RunError&) {
    // The run fails the same way before it asks for the frames.
  }
  return start;
}

void Form1::closeEvent(QCloseEvent* event) {
  if (running_) {
    progress_->Cancel();  // the window closes once the run has ended as cancelled
  }
  event->accept();
}

QLabel* Form1::AddLabel(const char* name, const QString& caption, int left, int top, int width,
                        int height) {
  auto* label = new QLabel(caption, this);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Place(label, left, top, width, height);
  return label;
}

QLineEdit* Form1::AddField(const char* name, const QString& text, int top) {
  auto* field = new QLineEdit(text, this);
  field->setObjectName(QString::fromLatin1(name));
  Place(field, kFieldLeft, top, kFieldWidth, kFieldHeight);
  return field;
}

QLineEdit* Form1::AddField(Field field, int top) {
  const FieldInfo& info = kFields[static_cast<int>(field)];
  // The table's texts are literals, so Control ends in a NUL like any C string.
  return AddField(
      info.Control.data(),
      QString::fromLatin1(info.Default.data(), static_cast<qsizetype>(info.Default.size())), top);
}

void Form1::Place(QWidget* control, int left, int top, int width, int height) const {
  control->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

int Form1::Pixels(int twips) const {
  return static_cast<int>(std::lround(twips * logicalDpiX() / 1440.0));
}

}  // namespace wakegen
