#pragma once

#include <string_view>
#include <vector>

#include "generator/DocumentFormat.h"
#include "generator/Globals.h"

namespace wakegen {

class RunHost;
class Thread;

// The prompts of a run, in the order it shows them.
inline constexpr std::string_view kPathPrompt = "Input a FilePath Please.";
inline constexpr std::string_view kFramesPrompt = "How Many Frames?";

// Asks for the path and creates the document in the format the host or the path's extension
// chooses; an Anim8or document gets its figure-open line. Returns the format.
DocumentFormat OpenDocument(RunHost& host, Globals& globals);

// Writes the sequence header line and the tracks of every thread whose wave was started.
void WriteSequence(std::vector<Thread>& Threads, Globals& globals);

// Writes the final line and closes the document, which then replaces the target file.
void CloseDocument(Globals& globals);

}  // namespace wakegen
