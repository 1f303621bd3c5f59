#include "platform/System-posix.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace wakegen {

namespace {

constexpr std::string_view kAvailable = "of memory available now";
constexpr std::string_view kGroup = "its control group may still use";
constexpr std::string_view kAddress = "the address-space limit (ulimit -v) still allows";

// The number after `key` in a "key value" or "Key: value kB" text, in bytes (kB scaled).
std::optional<std::uint64_t> Value(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(key)) {
      continue;
    }
    line.remove_prefix(key.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
      line.remove_prefix(1);
    }
    std::uint64_t value = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc{} || rest == line.data()) {
      return std::nullopt;
    }
    return std::string_view(rest, static_cast<std::size_t>(line.data() + line.size() - rest))
                   .starts_with(" kB")
               ? value * 1024
               : value;
  }
  return std::nullopt;
}

// A whole-file number such as memory.max; nothing for "max" or an unreadable file.
std::optional<std::uint64_t> Number(const std::string& text) {
  std::uint64_t value = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || rest == text.data()) {
    return std::nullopt;
  }
  return value;
}

// The lines of a text, without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Whether the comma-separated `list` holds `item`.
bool Lists(std::string_view list, std::string_view item) {
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t end = std::min(list.find(',', at), list.size());
    if (list.substr(at, end - at) == item) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

// A mount table's field with its escapes (\040 for a space) decoded.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      const auto [rest, error] =
          std::from_chars(field.data() + i + 1, field.data() + i + 4, value, 8);
      if (error == std::errc{} && rest == field.data() + i + 4) {
        text += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

// Where the cgroup hierarchy of `type` ("cgroup2", or "cgroup" holding `controller` however it
// is combined with others) is mounted, from the mount table; `usual` when the table does not
// tell.
std::string MountPoint(const std::string& mounts, std::string_view type,
                       std::string_view controller, std::string_view usual) {
  for (const std::string_view line : Lines(mounts)) {
    // "SOURCE POINT TYPE OPTIONS DUMP PASS"
    std::string_view fields[4];
    std::size_t at = 0;
    for (std::string_view& field : fields) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      field = line.substr(std::min(at, line.size()), end - std::min(at, line.size()));
      at = end + 1;
    }
    if (fields[2] == type && (type == "cgroup2" || Lists(fields[3], controller))) {
      return Unescaped(fields[1]);
    }
  }
  return std::string(usual);
}

// The folders of the control group of this process and of every group above it, its own
// first: of cgroup v2's unified hierarchy when `controller` is empty, else of the v1 hierarchy
// that holds `controller`.
std::vector<std::string> GroupFolders(const SystemFileReader& read, std::string_view controller) {
  std::vector<std::string> folders;
  const std::string groups = read("/proc/self/cgroup");
  const std::string mounts = read("/proc/self/mounts");
  const std::string root =
      controller.empty()
          ? MountPoint(mounts, "cgroup2", controller, "/sys/fs/cgroup")
          : MountPoint(mounts, "cgroup", controller, "/sys/fs/cgroup/" + std::string(controller));
  for (const std::string_view line : Lines(groups)) {
    // "0::/path" in v2, "ID:CONTROLLERS:/path" in v1.
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
      continue;
    }
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    if (controller.empty() ? line.substr(0, first) != "0" || !controllers.empty()
                           : !Lists(controllers, controller)) {
      continue;
    }
    std::string group(line.substr(second + 1));
    for (;;) {
      folders.push_back(root + (group == "/" ? "" : group) + "/");
      if (group.empty() || group == "/") {
        break;
      }
      group.resize(group.rfind('/'));
    }
  }
  return folders;
}

// What the control group of this process and every group above it may still use: the limit less
// the use, where the page cache that can be dropped at once does not count as used.
std::optional<std::uint64_t> GroupRoom(const SystemFileReader& read) {
  // cgroup v2's unified group, and v1's group of the memory controller.
  struct Kind {
    std::string_view Controller, Max, Current, Cache;
  };
  static constexpr Kind kKinds[] = {
      {"", "memory.max", "memory.current", "inactive_file "},
      {"memory", "memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file "}};
  std::optional<std::uint64_t> room;
  for (const Kind& kind : kKinds) {
    for (const std::string& folder : GroupFolders(read, kind.Controller)) {
      const std::optional<std::uint64_t> limit = Number(read(folder + std::string(kind.Max)));
      const std::optional<std::uint64_t> used = Number(read(folder + std::string(kind.Current)));
      if (limit.has_value() && used.has_value() && *limit < (std::uint64_t{1} << 62)) {
        const std::uint64_t cache = Value(read(folder + "memory.stat"), kind.Cache).value_or(0);
        const std::uint64_t counted = used > cache ? *used - cache : 0;
        const std::uint64_t left = *limit > counted ? *limit - counted : 0;
        room = room.has_value() ? std::min(*room, left) : left;
      }
    }
  }
  return room;
}

// A file's text without the line end behind it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string ReadSystemFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

MemoryLimit MemoryBudgetFrom(const SystemFileReader& read, std::uint64_t addressLimit) {
  SmallestLimit limits;
  const std::string memory = read("/proc/meminfo");
  limits.Consider(Value(memory, "MemAvailable:"), kAvailable);
  limits.Consider(GroupRoom(read), kGroup);
  if (addressLimit != 0) {
    const std::uint64_t used = Value(read("/proc/self/status"), "VmSize:").value_or(0);
    limits.Consider(addressLimit > used ? addressLimit - used : 0, kAddress);
  }
  return limits.Budget();
}

std::uint32_t ProcessorsInMask(std::span<const unsigned long> mask) {
  std::uint32_t count = 0;
  for (const unsigned long word : mask) {
    count += static_cast<std::uint32_t>(std::popcount(word));
  }
  return count;
}

std::optional<std::uint32_t> ProcessorsOfQuota(std::string_view cpuMax) {
  std::uint64_t quota = 0;
  std::uint64_t period = 0;
  const char* end = cpuMax.data() + cpuMax.size();
  const auto [space, quotaError] = std::from_chars(cpuMax.data(), end, quota);
  if (quotaError != std::errc{} || space == end || *space != ' ') {
    return std::nullopt;
  }
  const auto [rest, periodError] = std::from_chars(space + 1, end, period);
  if (periodError != std::errc{} || quota == 0 || period == 0 ||
      std::string_view(rest, static_cast<std::size_t>(end - rest)).find_first_not_of("\n") !=
          std::string_view::npos) {
    return std::nullopt;
  }
  const std::uint64_t whole = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, UINT32_MAX));
}

std::uint32_t ProcessorBudgetFrom(const SystemFileReader& read, std::uint32_t inMask) {
  std::uint32_t budget = inMask;
  const auto consider = [&budget](const std::string& cpuMax) {
    if (const std::optional<std::uint32_t> quota = ProcessorsOfQuota(cpuMax)) {
      budget = std::min(budget, *quota);
    }
  };
  for (const std::string& folder : GroupFolders(read, "")) {
    consider(read(folder + "cpu.max"));
  }
  // cgroup v1 keeps the quota (-1: none) and the period in files of their own.
  for (const std::string& folder : GroupFolders(read, "cpu")) {
    consider(std::string(Trimmed(read(folder + "cpu.cfs_quota_us"))) + " " +
             std::string(Trimmed(read(folder + "cpu.cfs_period_us"))));
  }
  return std::max<std::uint32_t>(budget, 1);
}

std::uint32_t ProcessorBudget() {
  // The mask is sized for the processors the system has configured, which may pass 1024.
  const long configured = ::sysconf(_SC_NPROCESSORS_CONF);
  const std::size_t processors = configured > 0 ? static_cast<std::size_t>(configured) : 1;
  std::vector<unsigned long> mask((processors + 8 * sizeof(unsigned long) - 1) /
                                  (8 * sizeof(unsigned long)));
  std::uint32_t inMask = 0;
  if (::sched_getaffinity(0, mask.size() * sizeof(unsigned long),
                          reinterpret_cast<cpu_set_t*>(mask.data())) == 0) {
    inMask = ProcessorsInMask(mask);
  } else {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    inMask = online > 0 ? static_cast<std::uint32_t>(online) : 1;
  }
  return ProcessorBudgetFrom(ReadSystemFile, inMask);
}

MemoryLimit MemoryBudgetBytes() {
  rlimit limit{};
  const std::uint64_t addressLimit =
      getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 0;
  return MemoryBudgetFrom(ReadSystemFile, addressLimit);
}

void ShareOneHeap() {
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, 1);
#endif
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace wakegen
