/*
 * Starts the wakegen window, or answers on the terminal and ends without one. The arguments and
 * environment are checked before Qt starts, so a help request or a missing display returns early.
 * Signal handling, the QApplication, the window and the event loop follow in that order.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SaveSignals.h"
#include "platform/StdoutFileSystem.h"
#include "platform/System.h"
#include "ui/MainWindow.h"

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

// A variable that exists but is empty counts as not set.
bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

int main(int argc, char** argv) {
  // These answer on the terminal, before anything looks for a display.
  if (Given(argc, argv, "--help")) {
    return wakegen::PrintAndFinish("wakegen", kHelp);
  }
  if (Given(argc, argv, "--version")) {
    return wakegen::PrintAndFinish("wakegen", wakegen::VersionText("wakegen"));
  }
  // One of the five is enough to go on: Qt's platform option can pick a backend without a display,
  // such as offscreen.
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
  // Must exist before the window, which is declared later and so destroyed first. Qt removes its
  // own options from argc and argv here, so look for them above.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("wakegen"));
  QApplication::setApplicationVersion(QStringLiteral(WAKEGEN_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("wakegen"));
  wakegen::MainWindow window;
  window.show();
  return QApplication::exec();
}
