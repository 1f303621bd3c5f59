#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// One run taken a step at a time, for a host whose prompts are answered between calls into the
// run (the page); RunGeneration takes the same steps with the host's prompts between them. Each
// step returns whether it went through (a run that has ended takes no more); Outcome says how
// the run ended, once it has. A failure
// or a cancel ends it as RunGeneration's would: reported, the caption back to kIdleCaption, the
// unfinished document dropped and BoneCounter where it stood.
class RunInSteps {
 public:
  RunInSteps(RunRequest request, RunHost& host, SessionState& session);

  // The checks before the path prompt (ReadThreadCount); makes the session's file system.
  bool Begin();
  // The path prompt's answer (nothing: cancelled): OpenTarget, then ReadFields for its format.
  bool TakePath(const std::optional<std::string>& path);
  // What the frame prompt offers once the path is taken (see RunPrompts::AskFrameCount).
  std::optional<std::int64_t> Offer() const;
  // The frame prompt's answer (nothing: cancelled): ReadFrameCount, then WriteDocument.
  bool TakeFrameCount(const std::optional<std::string>& answer);

  // How the run ended: nothing while it goes on, Written once the frame count's step is through.
  std::optional<RunOutcome> Outcome() const { return outcome_; }

 private:
  bool Step(const std::function<void()>& step);

  RunRequest request_;
  RunHost& host_;
  SessionState& session_;
  std::optional<Target> target_;
  std::optional<WakePlan> plan_;
  std::optional<RunOutcome> outcome_;
};

// The frame count the frame prompt's answer gives, with Loop checked as a long enough period.
std::int32_t ReadFrameCount(const WakePlan& plan, const RunSettings& settings,
                            const std::string& answer);

// Builds the wake of `plan`, numbered from session.BoneCounter on, runs its waves over
// FrameCount frames and writes the whole document into `target`, which it commits, with the
// threads that suit `processors` (0: not known); the session keeps what was written
// (LastWritten). Shows the captions from kWritingCaption on.
void WriteDocument(RunReports& reports, SessionState& session, const RunSettings& settings,
                   Target& target, const WakePlan& plan, std::int32_t FrameCount,
                   std::uint32_t processors = 0);

// The captions a run shows, in order; a run that does not finish puts back kIdleCaption.
inline constexpr std::string_view kIdleCaption = "Generate";
inline constexpr std::string_view kCreatingCaption = "Creating...";
inline constexpr std::string_view kWritingCaption = "Writing...";
inline constexpr std::string_view kClosingCaption = "Closing File...";
inline constexpr std::string_view kDoneCaption = "Done!";

}  // namespace wakegen
