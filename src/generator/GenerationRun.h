#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "generator/DocumentProcedures.h"
#include "generator/RunHost.h"
#include "generator/SessionState.h"
#include "generator/WakeBuild.h"

namespace wakegen {

enum class RunOutcome { Written, Cancelled, Failed };

// The Generate command: reads the fields, asks for the path, opens the target, reads the rest of
// the fields, asks for the frame count and writes the whole document. A failure or a cancelled
// prompt leaves the target file and BoneCounter as they were; a failure is reported to the host.
RunOutcome RunGeneration(const RunRequest& request, RunHost& host, SessionState& session);

// The steps of RunGeneration, for a host that asks its prompts between calls into the run (the
// page): ReadThreadCount, the path prompt, OpenTarget, ReadFields, the frame prompt,
// ReadFrameCount, WriteDocument; each part of them inside RunSteps.

// Runs `steps` of a run as RunGeneration runs them all: a RunCancelled ends them as cancelled,
// a failure is reported to `reports` with the message FailureMessage gives; either way the
// caption goes back to kIdleCaption and BoneCounter to where it stood.
RunOutcome RunSteps(RunReports& reports, SessionState& session, const std::function<void()>& steps);

// The session's file system, made by the host at the session's first run.
FileSystemObject& SessionFileSystem(RunHost& host, SessionState& session);

// The frame count the frame prompt's answer gives, with Loop checked as a long enough period.
std::int32_t ReadFrameCount(const WakePlan& plan, const RunSettings& settings,
                            const std::string& answer);

// Builds the wake of `plan`, numbered from session.BoneCounter on, runs its waves over
// FrameCount frames and writes the whole document into `target`, which it commits; the session
// keeps what was written (LastWritten). Shows the captions from kWritingCaption on.
void WriteDocument(RunReports& reports, SessionState& session, const RunSettings& settings,
                   Target& target, const WakePlan& plan, std::int32_t FrameCount);

// The captions a run shows, in order; a run that does not finish puts back kIdleCaption.
inline constexpr std::string_view kIdleCaption = "Generate";
inline constexpr std::string_view kCreatingCaption = "Creating...";
inline constexpr std::string_view kWritingCaption = "Writing...";
inline constexpr std::string_view kClosingCaption = "Closing File...";
inline constexpr std::string_view kDoneCaption = "Done!";

}  // namespace wakegen
