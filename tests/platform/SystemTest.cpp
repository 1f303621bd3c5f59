#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/System-posix.h"

namespace wakegen {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A machine described by its files: what /proc and /sys would hold.
struct Machine {
  const char* Name;
  std::map<std::string, std::string> Files;
  std::uint64_t AddressLimit;  // RLIMIT_AS, 0: none
  std::uint64_t Bytes;         // the budget expected, before the margin
  std::string_view Limit;      // the limit the message names
};

const std::string kMemInfo =
    "MemTotal:       24680656 kB\nMemFree:        1000000 kB\n"
    "MemAvailable:    2048000 kB\nBuffers: 0 kB\n";
const std::string kV2Group = "0::/user.slice/wake\n";
const std::string kV1Group = "9:name=systemd:/\n4:memory:/box/run\n0::/\n";

const Machine kMachines[] = {
    // A busy machine: what is available now counts, not the total.
    {"AvailableNow", {{"/proc/meminfo", kMemInfo}}, 0, 2048000 * 1024, "of memory available now"},
    // The group's limit less its use, where cache that can be dropped does not count.
    {"GroupV2",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", kV2Group},
      {"/sys/fs/cgroup/user.slice/wake/memory.max", "1073741824\n"},
      {"/sys/fs/cgroup/user.slice/wake/memory.current", "536870912\n"},
      {"/sys/fs/cgroup/user.slice/wake/memory.stat", "anon 1\ninactive_file 104857600\n"}},
     0,
     1073741824 - (536870912 - 104857600),
     "its control group may still use"},
    // A parent group's tighter limit binds the groups below it.
    {"GroupV2Parent",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", kV2Group},
      {"/sys/fs/cgroup/user.slice/wake/memory.max", "max\n"},
      {"/sys/fs/cgroup/user.slice/wake/memory.current", "1000\n"},
      {"/sys/fs/cgroup/user.slice/memory.max", "314572800\n"},
      {"/sys/fs/cgroup/user.slice/memory.current", "104857600\n"}},
     0,
     209715200,
     "its control group may still use"},
    // No limit anywhere in the group: the available memory counts.
    {"GroupV2Unlimited",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", kV2Group},
      {"/sys/fs/cgroup/user.slice/wake/memory.max", "max\n"},
      {"/sys/fs/cgroup/user.slice/wake/memory.current", "1000\n"}},
     0,
     2048000 * 1024,
     "of memory available now"},
    {"GroupV1",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", kV1Group},
      {"/sys/fs/cgroup/memory/box/run/memory.limit_in_bytes", "419430400\n"},
      {"/sys/fs/cgroup/memory/box/run/memory.usage_in_bytes", "104857600\n"},
      {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
      {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "1816940544\n"}},
     0,
     314572800,
     "its control group may still use"},
    // The memory controller mounted with another one: the mount table tells where.
    {"GroupV1Combined",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", "9:name=systemd:/\n5:cpu,memory:/box/run\n0::/\n"},
      {"/proc/self/mounts",
       "sysfs /sys sysfs rw 0 0\n"
       "cgroup /sys/fs/cgroup/cpu,cpuacct cgroup rw,nosuid,cpu,cpuacct 0 0\n"
       "cgroup /sys/fs/cgroup/cpu,memory cgroup rw,nosuid,nodev,noexec,relatime,cpu,memory 0 0\n"},
      {"/sys/fs/cgroup/cpu,memory/box/run/memory.limit_in_bytes", "419430400\n"},
      {"/sys/fs/cgroup/cpu,memory/box/run/memory.usage_in_bytes", "104857600\n"}},
     0,
     314572800,
     "its control group may still use"},
    // The controller mounted elsewhere, by itself, under a name with a space in it.
    {"GroupV1MountedElsewhere",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", "4:memory:/run\n"},
      {"/proc/self/mounts", "none /groups/mem\\040ory cgroup rw,memory 0 0\n"},
      {"/groups/mem ory/run/memory.limit_in_bytes", "209715200\n"},
      {"/groups/mem ory/run/memory.usage_in_bytes", "104857600\n"}},
     0,
     104857600,
     "its control group may still use"},
    // A unified hierarchy mounted where the mount table says.
    {"GroupV2MountedElsewhere",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", kV2Group},
      {"/proc/self/mounts", "cgroup2 /run/unified cgroup2 rw,nsdelegate 0 0\n"},
      {"/run/unified/user.slice/wake/memory.max", "1073741824\n"},
      {"/run/unified/user.slice/wake/memory.current", "536870912\n"}},
     0,
     536870912,
     "its control group may still use"},
    // The address-space limit less the address space in use.
    {"AddressSpace",
     {{"/proc/meminfo", kMemInfo}, {"/proc/self/status", "Name: x\nVmSize:\t   51200 kB\n"}},
     400 * kMiB,
     350 * kMiB,
     "the address-space limit (ulimit -v) still allows"},
    // A group already over its limit leaves nothing: every run fails.
    {"GroupFull",
     {{"/proc/meminfo", kMemInfo},
      {"/proc/self/cgroup", kV2Group},
      {"/sys/fs/cgroup/user.slice/wake/memory.max", "1000\n"},
      {"/sys/fs/cgroup/user.slice/wake/memory.current", "2000\n"}},
     0,
     0,
     "its control group may still use"},
};

class MemoryBudgetTest : public testing::TestWithParam<Machine> {};

TEST_P(MemoryBudgetTest, SmallestLimitLessAMarginAndItsName) {
  const Machine& machine = GetParam();
  const MemoryLimit budget = MemoryBudgetFrom(
      [&](const std::string& path) {
        const auto file = machine.Files.find(path);
        return file == machine.Files.end() ? std::string() : file->second;
      },
      machine.AddressLimit);
  const std::uint64_t expected = machine.Bytes == 0 ? 1 : machine.Bytes - machine.Bytes / 8;
  EXPECT_EQ(budget.Bytes, expected);
  EXPECT_EQ(budget.Name, machine.Limit);
}

INSTANTIATE_TEST_SUITE_P(Machines, MemoryBudgetTest, testing::ValuesIn(kMachines),
                         [](const testing::TestParamInfo<Machine>& param) {
                           return std::string(param.param.Name);
                         });

TEST(MemoryBudget, NothingToReadIsNoLimit) {
  EXPECT_EQ(MemoryBudgetFrom([](const std::string&) { return std::string(); }, 0).Bytes, 0u);
}

}  // namespace
}  // namespace wakegen
