/*
 * Holds the flags that a save and the interrupt handlers share. An installer fixes the mode; the
 * save then polls SaveCancelled and calls DocumentWritten after its rename. TakePendingSignal
 * afterwards collects the signal a handler left.
 */
#include "platform/SaveSignals.h"

#include "platform/SaveSignalsState.h"

namespace wakegen {

std::string InterruptedMessage(std::string_view program, std::string_view quotedPath,
                               bool written) {
  std::string text(program);
  text += written ? ": interrupted after " : ": interrupted: ";
  text += quotedPath;
  text += written ? " was written; the document is complete\n" : " was left as it was\n";
  return text;
}

namespace saves {

std::atomic<Mode> mode{Mode::End};
std::atomic<bool> saving{false};
std::atomic<bool> written{false};
std::atomic<bool> cancelled{false};
std::atomic<int> pending{0};
std::string programName;

static_assert(std::atomic<Mode>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

namespace {

void Install(Mode wanted, std::string_view program) {
  // The handler may run as soon as it is installed, so the mode is set first.
  programName = program;
  mode.store(wanted);
  InstallHandler();
}

}  // namespace

}  // namespace saves

using namespace saves;

void EndOnSignalsAfterCleanup(std::string_view program) { Install(Mode::End, program); }

void CancelSavesOnSignals(std::string_view program) { Install(Mode::Cancel, program); }

int TakePendingSignal() {
  // In End mode written stays set, so a later interrupt still lets the run finish.
  if (mode.load() == Mode::Cancel && !saving.load()) {
    written.store(false);
  }
  // One atomic step, so no signal arriving between read and reset is lost.
  return pending.exchange(0);
}

void EndSave() { saving.store(false); }

void CancelSave() { cancelled.store(true); }

bool SaveCancelled() {
  return cancelled.load() || (mode.load() == Mode::Cancel && pending.load() != 0);
}

void DocumentWritten() { written.store(true); }

}  // namespace wakegen
