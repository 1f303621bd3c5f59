#include "generator/DocumentProcedures.h"

#include <string>

#include "animation/TrackLoop.h"
#include "output/RunError.h"
#include "generator/RunHost.h"

namespace wakegen {

DocumentFormat OpenDocument(RunHost& host, Globals& globals, bool FigureOpen) {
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
  const DocumentFormat format = host.FormatOverride().value_or(FormatFromPath(*path));
  globals.OutputStream = globals.FileSystem->CreateTextFile(*path, true, false);
  if (FigureOpen && format == DocumentFormat::An8) {
    WriteFigureOpen(globals);
  }
  return format;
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
