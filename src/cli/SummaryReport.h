#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "generator/WakeSummary.h"
#include "output/DocumentFormat.h"

namespace wakegen {

class RunHost;
struct RunRequest;

// What --summary tells: the wake the fields make and, when a frame count is given, what a run
// with that frame count would write.
struct SummaryReport {
  WakeSummary Wake;
  std::int32_t FirstBone = 0;
  std::int64_t AllKeys = 0;  // the keys of the sequence when no frame count cuts any off
  std::optional<std::int32_t> Frames;
  std::optional<std::int64_t> KeysCutOff;      // of AllKeys, by Frames
  std::optional<std::uint64_t> DocumentBytes;  // the exact size of the document with Frames
  std::optional<GltfSummary> Gltf;             // what the document holds, for a glTF run
};

// Reads the fields of `request` as a run does. With `counted`, the whole run is made as well, and
// its document's size is read from `counted`: the host answers the prompts as for a real run, and
// its file system (a CountingFileSystem) counts the bytes there instead of writing them, so the
// size is exact, takes the host's every setting into account, and nothing is written. A failure
// is reported to the host as the run would report it; nothing is returned then. For a glTF
// `format`, the report also tells what the document holds (its clip only with a frame count).
std::optional<SummaryReport> MakeSummaryReport(const RunRequest& request, RunHost& host,
                                               std::int32_t FirstBone,
                                               const std::shared_ptr<std::uint64_t>& counted,
                                               DocumentFormat format = DocumentFormat::An8);

// The report for people: the summary line, what a glTF holds, and what the frame count cuts
// off and the size.
std::string ReportText(const SummaryReport& report);

// The report for scripts: one JSON object on one line; the members that need a frame count are
// null without one; the members of the glTF are there for a glTF run only.
std::string ReportJson(const SummaryReport& report);

}  // namespace wakegen
