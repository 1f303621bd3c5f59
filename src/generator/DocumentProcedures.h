#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator/RunHost.h"
#include "generator/SessionState.h"
#include "output/DocumentFormat.h"
#include "output/TextStream.h"

namespace wakegen {

class Thread;

// The prompts of a run, in the order it shows them.
inline constexpr std::string_view kPathPrompt = "Input a FilePath Please.";
inline constexpr std::string_view kFramesPrompt = "How Many Frames?";

// The document one run writes: where it goes, in which format, and the stream into the file
// system's temporary target, which replaces the file at Path only when the stream is closed.
struct Target {
  std::string Path;
  DocumentFormat Format = DocumentFormat::An8;
  std::unique_ptr<TextStream> Stream;
};

// Creates the document at `path` in the session's file system, in the format the settings or
// the path's extension choose. Fails on an empty path and where the file system cannot write.
Target OpenTarget(SessionState& session, const RunSettings& settings, const std::string& path);

// Writes the sequence header line of FrameCount frames and the tracks of every thread whose
// wave was started.
void WriteSequence(std::vector<Thread>& Threads, std::int32_t FrameCount, TextStream& stream);

// Writes the final line and closes the document, which then replaces the target file.
void CloseDocument(TextStream& stream);

}  // namespace wakegen
