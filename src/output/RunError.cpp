/*
 * Builds the message texts of failed runs and throws the errors that carry them. The Fail
 * functions assemble a description, passing user text through the quoting helper and sizes through
 * the unit chooser, and throw a RunError, whose constructor appends the kind. Where a run ends,
 * FailureMessage turns the caught exception back into one text. Nothing here keeps state between
 * calls.
 */
#include "output/RunError.h"

#include <cstdio>
#include <new>

namespace wakegen {

namespace {

std::string WithKind(ErrorKind kind, const std::string& description) {
  std::string message = description;
  message += " (";
  message += KindName(kind);
  message += ')';
  return message;
}

}  // namespace

std::string_view KindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::TypeMismatch:
      return "type mismatch";
    case ErrorKind::Overflow:
      return "overflow";
    case ErrorKind::SubscriptOutOfRange:
      return "subscript out of range";
    case ErrorKind::FileError:
      return "file error";
    case ErrorKind::TooLarge:
      return "too large";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return "failure";
}

RunError::RunError(ErrorKind kind, const std::string& description)
    : std::runtime_error(WithKind(kind, description)), kind_(kind) {}

bool IsOutOfMemory(const std::exception& error) {
  return dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
         dynamic_cast<const std::length_error*>(&error) != nullptr;
}

std::string FailureMessage(const std::exception& error) {
  // The order of these tests matters: a RunError already carries its kind, and std::length_error
  // derives from std::logic_error, so the memory test must come before the internal-error one.
  if (dynamic_cast<const RunError*>(&error) != nullptr) {
    return error.what();
  }
  if (IsOutOfMemory(error)) {
    // Built only for its text, so that the kind is appended as for a thrown one; the text is
    // copied out before the temporary dies.
    return RunError(ErrorKind::TooLarge, std::string(kOutOfMemoryDescription)).what();
  }
  if (dynamic_cast<const std::logic_error*>(&error) != nullptr) {
    std::string message = "the program went wrong: ";
    message += error.what();
    message +=
        " (internal error)\nThis is a fault of wakegen, not of the numbers given. Please report "
        "it with the field texts and options of the run.";
    return message;
  }
  return error.what();
}

std::string Quoted(std::string_view text, std::size_t maxShown) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  // The limit counts bytes of the input, so escapes can make the result longer than `maxShown`.
  const std::size_t shown = text.size() > maxShown ? maxShown : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and index outside kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  if (shown < text.size()) {
    out += "...";
  }
  out += '"';
  if (shown < text.size()) {
    out += " (";
    out += std::to_string(text.size());
    out += " characters)";
  }
  return out;
}

namespace {

std::string SizeIn(double bytes, double unit, const char* name) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f %s", bytes / unit, name);
  return text;
}

}  // namespace

SizeTexts SizesThatDiffer(double first, double second) {
  struct Unit {
    double Bytes;
    const char* Name;
  };
  static constexpr Unit kUnits[] = {{1e6, "MB"}, {1e3, "KB"}, {1, "bytes"}};
  const double smaller = first < second ? first : second;
  SizeTexts texts;
  for (const Unit& unit : kUnits) {
    // 12,300,000 and 12,400,000 both read "12 MB", so the loop goes on to "12300 KB" and "12400
    // KB". Bytes are never skipped, so the texts are always filled; equal sizes end there with
    // equal texts.
    if (unit.Bytes > 1 && smaller < 10 * unit.Bytes) {
      continue;
    }
    texts = {SizeIn(first, unit.Bytes, unit.Name), SizeIn(second, unit.Bytes, unit.Name)};
    if (texts.First != texts.Second) {
      break;
    }
  }
  return texts;
}

void FailPath(std::string_view path, std::string_view reason) {
  std::string description = "cannot write " + Quoted(path, kWholePath) + ": ";
  // Unlike the path, the reason goes in unescaped.
  description += reason;
  throw RunError(ErrorKind::FileError, description);
}

void FailNoRoom(std::string_view path, double needed, double free) {
  FailNoRoomIn(Quoted(path, kWholePath), needed, free);
}

void FailNoRoomIn(std::string_view where, double needed, double free) {
  const SizeTexts sizes = SizesThatDiffer(needed, free);
  std::string description = "the document needs at least " + sizes.First + ", more than the " +
                            sizes.Second + " free for ";
  description += where;
  throw RunError(ErrorKind::TooLarge, description);
}

void FailField(ErrorKind kind, std::string_view field, std::string_view text,
               std::string_view what) {
  std::string description(field);
  description += ": ";
  description += Quoted(text);
  description += ' ';
  description += what;
  throw RunError(kind, description);
}

}  // namespace wakegen
