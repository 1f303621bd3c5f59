#include "ui/Form1.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "generator/GenerationRun.h"
#include "document/RunError.h"
#include "generator/WakeSummary.h"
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
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);  // system colour 9 of the standard scheme
  setPalette(background);
  setAutoFillBackground(true);
  resize(Pixels(10395), Pixels(6015));

  // In tab order; the labels take no focus, so Tab goes from field to field to the button.
  AddLabel("Label1", QStringLiteral("Spine Divisions"), 1440, 360, 1215, 255);
  QLineEdit* first = AddField(Field::SpineDivs, 360);
  AddLabel("Label2", QStringLiteral("Length Between Divisions"), 720, 720, 1935, 255);
  AddField(Field::SpineLength, 720);
  AddLabel("Label3", QStringLiteral("Thread Divisions"), 1320, 1200, 1335, 255);
  AddField(Field::ThrDiv, 1200);
  AddLabel("Label4", QStringLiteral("Length Between Divisions"), 720, 1560, 1935, 255);
  AddField(Field::ThrLen, 1560);
  AddLabel("Label5", QStringLiteral("Speed (# frames/node)"), 840, 2040, 1815, 255);
  AddField(Field::Speed, 2040);
  AddLabel("Label6", QStringLiteral("Intesity"), 2040, 2400, 615, 255);
  AddField("Text6", QStringLiteral("Not Now"), 2400);

  command1_ = new QPushButton(QStringLiteral("Generate"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  Place(command1_, kFieldLeft, 2760, kFieldWidth, 255);
  connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });

  for (auto [name, text, top] :
       {std::tuple{"Label7", kSpeedHelp, 120}, std::tuple{"Label8", kSkinHelp, 1080}}) {
    QLabel* help = AddLabel(name, QString::fromLatin1(text), 4560, top, 5655, 735);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
  }
  FitFont();
  AddPreview();
  first->setFocus();
}

void Form1::AddPreview() {
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Place(summary_, 240, 3120, 9915, 480);
  preview_ = new WakePreview(this);
  Place(preview_, 240, 3600, 9915, 2295);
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
    summary_->setText(QString::fromStdString(SummaryText(summary)));
    preview_->Show(summary);
  } catch (const RunError& error) {
    summary_->setText(QString::fromUtf8(error.what()));
    preview_->Show(std::nullopt);
  }
}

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
  WindowHost host(*this, *command1_);
  wakegen::Command1_Click(host, globals_);
  running_ = false;
  UpdateSummary();  // the numbering went on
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
