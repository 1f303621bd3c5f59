#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string_view>

class QLabel;

namespace wakegen {

// The line below the Generate button: what the current texts would make, why they would fail
// (marked as an error), or where the last run wrote its document.
class SummaryLine : public QWidget {
 public:
  explicit SummaryLine(QWidget* parent);

  void ShowSummary(const QString& text);
  void ShowError(const QString& text);
  // "Wrote PATH: 1 857 lines, 53 KB"; without the lines where they are not known.
  void ShowWritten(const QString& path, std::optional<std::uint64_t> lines, std::uint64_t bytes);
  // "Cancelled: PATH was left as it was": a run cancelled after its path was given.
  void ShowCancelled(const QString& path);

 private:
  void Show(const QString& text, bool error);

  QLabel* icon_;
  QLabel* text_;
};

// "1 857" (the groups of three apart, not broken between lines), "52 KB": as the line shows them.
QString GroupedNumber(std::uint64_t number);
// What groups the digits of the numbers the window shows: a space no line breaks at (UTF-8).
inline constexpr std::string_view kNoBreakSpace = "\u00a0";
QString SizeText(std::uint64_t bytes);

// The colours of the window's texts on its white background, readable under any scheme.
inline constexpr unsigned kTextRgb = 0x1a1a1a;
inline constexpr unsigned kErrorRgb = 0xb00020;

}  // namespace wakegen
