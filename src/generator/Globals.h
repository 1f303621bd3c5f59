#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "generator/TextStream.h"

namespace wakegen {

class RunHost;
class Thread;

// What lives as long as the program: one instance per window or command-line process.
struct Globals {
  std::unique_ptr<FileSystemObject> FileSystem;
  std::unique_ptr<TextStream> OutputStream;
  std::int32_t FrameCount = 0;
  std::int32_t BoneCounter = 0;  // the next free bone number
};

// The prompts of a run, in the order it shows them.
inline constexpr std::string_view kPathPrompt = "Input a FilePath Please.";
inline constexpr std::string_view kFramesPrompt = "How Many Frames?";

// Asks for the path, creates the document and writes the figure-open line.
void OpenDocument(RunHost& host, Globals& globals);

// Writes the sequence header line and the tracks of every thread whose wave was started.
void WriteSequence(std::vector<Thread>& Threads, Globals& globals);

// Writes the final line and closes the document, which then replaces the target file.
void CloseDocument(Globals& globals);

// Takes the next bone number; running past the largest 32-bit number is an overflow.
std::int32_t TakeBoneNumber(std::int32_t& BoneCounter);

}  // namespace wakegen
