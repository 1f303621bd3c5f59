/*
 * Puts one message at a time on the window's summary line, as plain dark text or as red text
 * beside an error icon. The four public methods word their message and hand it to Show, which
 * resets icon, layout, colour and tooltip, so nothing of the message before remains. The two
 * functions at the end format the counts and sizes.
 */
#include "ui/SummaryLine.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include "generator/WakeModel.h"

namespace wakegen {

namespace {

constexpr int kIconSize = 16;

}  // namespace

SummaryLine::SummaryLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SummaryLine"));
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("SummaryIcon"));
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(kIconSize));
  icon_->setGeometry(0, 0, kIconSize, kIconSize);
  icon_->hide();
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("Summary"));
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text keeps a path or message containing "<" or "&" from being read as markup.
  text_->setTextFormat(Qt::PlainText);
}

void SummaryLine::ShowSummary(const QString& text) { Show(text, false); }

void SummaryLine::ShowError(const QString& text) { Show(text, true); }

void SummaryLine::ShowCancelled(const QString& path) {
  const QString text = QStringLiteral("Cancelled: %1 was left as it was").arg(path);
  Show(text, false);
  // Set after Show, which empties the tooltip.
  text_->setToolTip(text);
}

void SummaryLine::ShowWritten(const QString& path, std::optional<std::uint64_t> lines,
                              std::uint64_t bytes) {
  const QString counts =
      lines ? QStringLiteral(": %1 lines, %2").arg(GroupedNumber(*lines), SizeText(bytes))
            : QStringLiteral(": %1").arg(SizeText(bytes));
  // A path too long for the line loses its middle; the tooltip keeps it whole.
  const QFontMetrics metrics(text_->font());
  // Only the fixed words around the path are subtracted; the counts are not, and word wrap can
  // carry them to the next line.
  const int room = width() - metrics.horizontalAdvance(QStringLiteral("Wrote :")) - 4;
  const QString shown = metrics.elidedText(path, Qt::ElideMiddle, room);
  Show(QStringLiteral("Wrote ") + shown + counts, false);
  text_->setToolTip(QStringLiteral("Wrote ") + path + counts);
}

void SummaryLine::Show(const QString& text, bool error) {
  icon_->setVisible(error);
  const int indent = error ? kIconSize + 4 : 0;
  // Without the icon the text starts at 0, with it at 16 + 4 = 20 pixels.
  text_->setGeometry(indent, 0, width() - indent, height());
  QPalette colours = text_->palette();
  colours.setColor(QPalette::WindowText, QColor::fromRgb(error ? kErrorRgb : kTextRgb));
  text_->setPalette(colours);
  text_->setText(text);
  text_->setToolTip(QString());
  text_->setAccessibleDescription(error ? QStringLiteral("error") : QString());
}

QString GroupedNumber(std::uint64_t number) {
  return QString::fromStdString(GroupedDigits(number, kNoBreakSpace));
}

// Units are decimal and rounded to the nearest: 1499 gives 1 KB, 1500 gives 2 KB, and 9 999 999
// still shows as 10000 KB, while one byte more gives 10 MB.
QString SizeText(std::uint64_t bytes) {
  if (bytes < 1000) {
    return QStringLiteral("%1 bytes").arg(bytes);
  }
  if (bytes < 10'000'000) {
    return QStringLiteral("%1 KB").arg((bytes + 500) / 1000);
  }
  return QStringLiteral("%1 MB").arg((bytes + 500'000) / 1'000'000);
}

}  // namespace wakegen
