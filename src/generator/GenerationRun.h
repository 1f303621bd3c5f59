#pragma once

#include "generator/DocumentProcedures.h"
#include "generator/RunHost.h"

namespace wakegen {

enum class RunOutcome { Written, Cancelled, Failed };

// The Generate command: reads the fields, asks for the path and the frame count, builds the
// wake, runs its waves and writes the whole document. A failure or a cancelled prompt leaves the
// target file and BoneCounter as they were; a failure is reported to the host.
RunOutcome RunGeneration(RunHost& host, SessionState& session);

// The captions a run shows, in order; a run that does not finish puts back kIdleCaption.
inline constexpr std::string_view kIdleCaption = "Generate";
inline constexpr std::string_view kCreatingCaption = "Creating...";
inline constexpr std::string_view kWritingCaption = "Writing...";
inline constexpr std::string_view kClosingCaption = "Closing File...";
inline constexpr std::string_view kDoneCaption = "Done!";

}  // namespace wakegen
