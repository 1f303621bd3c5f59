/*
 * Opens, fills and closes a run's document through the stream kept in the session. OpenDocument
 * must come first, since the others use that stream unchecked, and CloseDocument last.
 */
#include "generator/DocumentProcedures.h"

#include <string>

#include "an8/Figure.h"
#include "an8/Sequence.h"
#include "generator/RunHost.h"
#include "output/RunError.h"

namespace wakegen {

DocumentFormat OpenDocument(RunHost& host, SessionState& session, bool FigureOpen) {
  // An existing file system is kept, so a session asks the host for one only once.
  if (session.FileSystem == nullptr) {
    session.FileSystem = host.CreateFileSystem();
  }
  const std::optional<std::string> path = host.InputBox(kPathPrompt);
  // No answer cancels the run, whereas an empty answer is a failure.
  if (!path.has_value()) {
    throw RunCancelled{};
  }
  if (path->empty()) {
    throw RunError(ErrorKind::FileError, "no file path given");
  }
  // The host's choice wins over the path's extension.
  const DocumentFormat format = host.FormatOverride().value_or(FormatFromPath(*path));
  session.OutputStream = session.FileSystem->CreateTextFile(*path, true, false);
  if (FigureOpen && format == DocumentFormat::An8) {
    WriteFigureOpen(session);
  }
  return format;
}

void WriteFigureOpen(SessionState& session) { WriteFigureOpen(*session.OutputStream); }

void WriteSequence(std::vector<Thread>& Threads, SessionState& session) {
  WriteSequenceHeader(session.FrameCount, *session.OutputStream);
  WriteTracks(Threads, *session.OutputStream);
}

void CloseDocument(SessionState& session) {
  // The final line must precede Close, which flushes and commits.
  WriteFinalLine(*session.OutputStream);
  session.OutputStream->Close();
}

}  // namespace wakegen
