#include "ui/Form1.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "document/RunError.h"
#include "generator/GenerationRun.h"
#include "generator/WakeSummary.h"
#include "ui/WakePreview.h"
#include "ui/WindowHost.h"

namespace wakegen {

namespace {

constexpr Twips kLabel6Place = {2040, 2400, 615, 255};
constexpr Twips kText6Place = {2760, 2400, 1695, 285};
constexpr Twips kCommand1Place = {2760, 2760, 1695, 255};
constexpr Twips kSummaryPlace = {240, 3120, 9915, 480};
constexpr Twips kPreviewPlace = {240, 3600, 9915, 2295};

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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
  for (const FieldInfo& field : kFields) {
    AddLabel(field.LabelControl, field.Caption, field.LabelPlace);
    QLineEdit* box = AddField(field.Control, field.Default, field.BoxPlace);
    box->setToolTip(FromView(field.Tooltip));
    fields_[static_cast<std::size_t>(field.Id)] = box;
  }
  AddLabel("Label6", "Intesity", kLabel6Place);
  AddField("Text6", "Not Now", kText6Place);

  command1_ = new QPushButton(QStringLiteral("Generate"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  Place(command1_, kCommand1Place);
  connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });

  for (auto [name, text, top] :
       {std::tuple{"Label7", kSpeedHelp, 120}, std::tuple{"Label8", kSkinHelp, 1080}}) {
    QLabel* help = AddLabel(name, text, {4560, top, 5655, 735});
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
  }
  FitFont();
  AddPreview();
  fields_.front()->setFocus();
}

void Form1::AddPreview() {
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Place(summary_, kSummaryPlace);
  preview_ = new WakePreview(this);
  Place(preview_, kPreviewPlace);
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
  WindowHost host(*this, fields_, *command1_);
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
  WindowHost host(*this, fields_, *command1_);
  wakegen::Command1_Click(host, globals_);
  running_ = false;
  UpdateSummary();  // the numbering went on
}

QLabel* Form1::AddLabel(std::string_view name, std::string_view caption, const Twips& place) {
  auto* label = new QLabel(FromView(caption), this);
  label->setObjectName(FromView(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Place(label, place);
  return label;
}

QLineEdit* Form1::AddField(std::string_view name, std::string_view text, const Twips& place) {
  auto* field = new QLineEdit(FromView(text), this);
  field->setObjectName(FromView(name));
  Place(field, place);
  return field;
}

void Form1::Place(QWidget* control, const Twips& place) const {
  control->setGeometry(Pixels(place.Left), Pixels(place.Top), Pixels(place.Width),
                       Pixels(place.Height));
}

int Form1::Pixels(int twips) const {
  return static_cast<int>(std::lround(twips * logicalDpiX() / 1440.0));
}

}  // namespace wakegen
