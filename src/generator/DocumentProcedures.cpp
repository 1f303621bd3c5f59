#include "generator/DocumentProcedures.h"

#include <string>

#include "animation/TrackLoop.h"
#include "document/RunError.h"
#include "generator/RunHost.h"

namespace wakegen {

void OpenDocument(RunHost& host, Globals& globals, bool FigureOpen) {
  if (globals.FileSystem == nullptr) {
    globals.FileSystem = host.CreateFileSystem();
  }
  const std::optional<std::string> path = host.InputBox(kPathPrompt);
  if (!path.has_value()) {
    throw RunCancelled{};
  }
  if (path->empty()) {
    throw RunError(ErrorKind::FileError, "no file path given");
  }
  globals.OutputStream = globals.FileSystem->CreateTextFile(*path, true, false);
  if (FigureOpen) {
    WriteFigureOpen(globals);
  }
}

void WriteFigureOpen(Globals& globals) {
  globals.OutputStream->WriteLine("figure { \"WakeMesh \"");
}

void WriteSequence(std::vector<Thread>& Threads, Globals& globals) {
  globals.OutputStream->WriteLine("sequence { \"WaveIHope\"  figure { \"WakeMesh \"}  frames { ",
                                  globals.FrameCount, " }");
  WriteTracks(Threads, *globals.OutputStream);
}

void CloseDocument(Globals& globals) {
  globals.OutputStream->WriteLine("}");
  globals.OutputStream->Close();
}

}  // namespace wakegen
