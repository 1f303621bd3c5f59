#pragma once

#include <string_view>
#include <vector>

#include "generator/SessionState.h"
#include "output/DocumentFormat.h"

namespace wakegen {

class RunHost;
class Thread;

// The prompts of a run, in the order it shows them.
inline constexpr std::string_view kPathPrompt = "Input a FilePath Please.";
inline constexpr std::string_view kFramesPrompt = "How Many Frames?";

// Asks for the path and creates the document in the format the host or the path's extension
// chooses, which it returns. An Anim8or document gets its figure-open line unless `FigureOpen`
// is false (a document that starts with the mesh object writes it later).
DocumentFormat OpenDocument(RunHost& host, SessionState& session, bool FigureOpen = true);

// Writes the figure-open line.
void WriteFigureOpen(SessionState& session);

// Writes the sequence header line and the tracks of every thread whose wave was started.
void WriteSequence(std::vector<Thread>& Threads, SessionState& session);

// Writes the final line and closes the document, which then replaces the target file.
void CloseDocument(SessionState& session);

}  // namespace wakegen
