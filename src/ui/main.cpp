#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SaveSignals.h"
#include "platform/System.h"
#include "ui/Form1.h"

namespace {

const char kHelp[] =
    "Usage: wakegen [--help] [--version] [Qt options]\n"
    "Opens the wakegen window: type the five numbers of a wake, press Generate, and answer the\n"
    "path and frame prompts to write an Anim8or project (.an8).\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Without a display, use the command line program instead: wakegen-cli --help\n";

bool Given(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], option) == 0) {
      return true;
    }
  }
  return false;
}

// Prints `text` to standard output; the exit status: 0, or 1 with a message when the text did
// not all get there (a full disk, a closed pipe).
int Answer(const char* text) {
  errno = 0;
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    const int reason = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "wakegen: cannot write standard output: %s\n", std::strerror(reason));
    return 1;
  }
  return 0;
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  // These answer on the terminal, before anything looks for a display.
  if (Given(argc, argv, "--help")) {
    return Answer(kHelp);
  }
  if (Given(argc, argv, "--version")) {
    return Answer("wakegen " WAKEGEN_VERSION "\n");
  }
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM") &&
      !Given(argc, argv, "-platform") && !Given(argc, argv, "--platform")) {
    std::fputs(
        "wakegen: no display to open the window on (DISPLAY, WAYLAND_DISPLAY and "
        "QT_QPA_PLATFORM are not set).\n"
        "Use the command line program instead: wakegen-cli --help\n",
        stderr);
    return 1;
  }
  wakegen::IgnoreFileSizeSignal();
  // Ctrl+C or SIGTERM during a save cancels it (the old file stays, no temporary file is left);
  // the window then ends as the signal asked.
  wakegen::CancelSavesOnSignals();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wakegen"));
  QApplication::setApplicationVersion(QStringLiteral(WAKEGEN_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("wakegen"));
  wakegen::Form1 window;
  window.show();
  return QApplication::exec();
}
