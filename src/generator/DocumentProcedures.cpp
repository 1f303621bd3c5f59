/*
 * Opens the document of a run and writes the closing parts of an .an8 one; a glTF run uses only
 * the opening and closes its stream itself.
 */
#include "generator/DocumentProcedures.h"

#include "an8/Figure.h"
#include "an8/Sequence.h"
#include "output/RunError.h"

namespace wakegen {

Target OpenTarget(SessionState& session, const RunSettings& settings, const std::string& path) {
  if (path.empty()) {
    throw RunError(ErrorKind::FileError, "no file path given");
  }
  Target target;
  target.Path = path;
  target.Format = settings.Format.value_or(FormatFromPath(path));
  // The session's file system must exist by now; RunInSteps::Begin creates it before a path is
  // taken.
  target.Stream = session.FileSystem->CreateTextFile(path);
  return target;
}

void WriteSequence(std::vector<Thread>& Threads, std::int32_t FrameCount, TextStream& stream) {
  WriteSequenceHeader(FrameCount, stream);
  WriteTracks(Threads, stream);
}

void CloseDocument(TextStream& stream) {
  WriteFinalLine(stream);
  // Closing commits the document, so a failure in the line above leaves the target file untouched.
  stream.Close();
}

}  // namespace wakegen
