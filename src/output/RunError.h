#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wakegen {

// The kinds of failure a run can end with; each message ends with its kind in parentheses.
enum class ErrorKind { TypeMismatch, Overflow, SubscriptOutOfRange, FileError, TooLarge };

// The name of a kind as the messages show it, e.g. "type mismatch".
std::string_view KindName(ErrorKind kind);

// A failure that ends a run; what() is the whole message shown to the user.
class RunError : public std::runtime_error {
 public:
  RunError(ErrorKind kind, const std::string& description);
  ErrorKind Kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// What a run that ran out of memory says (too large).
inline constexpr std::string_view kOutOfMemoryDescription = "not enough memory for this run";

// What the user is told of the exception that ended a run: a RunError's own message; for memory
// running out (bad_alloc, length_error), the out-of-memory message; for a broken invariant of the
// program (any other logic_error), that it is the program's fault, with a line asking to report
// it; for anything else, its what().
std::string FailureMessage(const std::exception& error);
// Whether `error` says the memory ran out (std::bad_alloc, or std::length_error for a size the
// library cannot hold).
bool IsOutOfMemory(const std::exception& error);

// Thrown when the user cancels a prompt: the run ends quietly.
struct RunCancelled {};

// A user's text as a message quotes it: in quotation marks, shortened past `maxShown`
// characters, and with anything but printable ASCII shown as \xNN so that no text can upset a
// terminal or a dialog. Paths are quoted whole (kWholePath).
inline constexpr std::size_t kWholePath = 4096;
std::string Quoted(std::string_view text, std::size_t maxShown = 40);

// Two sizes for people, e.g. "262 MB" and "250 MB", in the coarsest of MB (from 10 MB on), KB
// (from 10 KB on) and bytes in which they still read differently.
struct SizeTexts {
  std::string First;
  std::string Second;
};
SizeTexts SizesThatDiffer(double first, double second);

// Fails the run with a file error: "cannot write "<path>": <reason>", the reason as the system
// gives it (UTF-8).
[[noreturn]] void FailPath(std::string_view path, std::string_view reason);

// Fails the run as too large: a document of at least `needed` bytes, `free` bytes free at `path`.
[[noreturn]] void FailNoRoom(std::string_view path, double needed, double free);
// The same where the document goes somewhere other than a path: `where` as the message names
// it, e.g. "standard output".
[[noreturn]] void FailNoRoomIn(std::string_view where, double needed, double free);

// "<field>: "<text>" <what>" with the kind appended, e.g.
// Spine Divisions: "abc" is not a number (type mismatch).
[[noreturn]] void FailField(ErrorKind kind, std::string_view field, std::string_view text,
                            std::string_view what);

}  // namespace wakegen
