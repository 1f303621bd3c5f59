#include "platform/System-posix.h"

#include <sys/resource.h>

#include <charconv>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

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

// What the control group of this process and every group above it may still use: the limit less
// the use, where the page cache that can be dropped at once does not count as used.
std::optional<std::uint64_t> GroupRoom(const SystemFileReader& read) {
  const std::string groups = read("/proc/self/cgroup");
  // cgroup v2: the line "0::/path"; v1 keeps the memory controller on a line of its own.
  struct Kind {
    std::string_view Line, Root, Max, Current, Cache;
  };
  static constexpr Kind kKinds[] = {
      {"0::", "/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file "},
      {"memory:", "/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
       "total_inactive_file "}};
  std::optional<std::uint64_t> room;
  for (const Kind& kind : kKinds) {
    for (std::size_t at = 0; at < groups.size();) {
      const std::size_t end = std::min(groups.find('\n', at), groups.size());
      const std::string_view line = std::string_view(groups).substr(at, end - at);
      at = end + 1;
      const std::size_t mark = line.find(kind.Line);
      if (mark == std::string_view::npos || (mark != 0 && line[mark - 1] != ':')) {
        continue;
      }
      std::string group(line.substr(mark + kind.Line.size()));
      for (;;) {
        const std::string folder = std::string(kind.Root) + (group == "/" ? "" : group) + "/";
        const std::optional<std::uint64_t> limit = Number(read(folder + std::string(kind.Max)));
        const std::optional<std::uint64_t> used = Number(read(folder + std::string(kind.Current)));
        if (limit.has_value() && used.has_value() && *limit < (std::uint64_t{1} << 62)) {
          const std::uint64_t cache = Value(read(folder + "memory.stat"), kind.Cache).value_or(0);
          const std::uint64_t counted = used > cache ? *used - cache : 0;
          const std::uint64_t left = *limit > counted ? *limit - counted : 0;
          room = room.has_value() ? std::min(*room, left) : left;
        }
        if (group.empty() || group == "/") {
          break;
        }
        group.resize(group.rfind('/'));
      }
    }
  }
  return room;
}

std::string ReadSystemFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

MemoryLimit MemoryBudgetFrom(const SystemFileReader& read, std::uint64_t addressLimit) {
  MemoryLimit smallest;
  bool found = false;
  const auto consider = [&](std::optional<std::uint64_t> room, std::string_view name) {
    if (room.has_value() && (!found || *room < smallest.Bytes)) {
      smallest = {*room, name};
      found = true;
    }
  };
  const std::string memory = read("/proc/meminfo");
  consider(Value(memory, "MemAvailable:"), kAvailable);
  consider(GroupRoom(read), kGroup);
  if (addressLimit != 0) {
    const std::uint64_t used = Value(read("/proc/self/status"), "VmSize:").value_or(0);
    consider(addressLimit > used ? addressLimit - used : 0, kAddress);
  }
  return LessTheMargin(smallest, found);
}

MemoryLimit MemoryBudgetBytes() {
  rlimit limit{};
  const std::uint64_t addressLimit =
      getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 0;
  return MemoryBudgetFrom(ReadSystemFile, addressLimit);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace wakegen
