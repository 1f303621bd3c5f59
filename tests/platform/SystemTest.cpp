#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// An affinity mask's words and the processors they allow.
struct Mask {
  const char* Name;
  std::vector<unsigned long> Words;
  std::uint32_t Processors;
};

const Mask kMasks[] = {
    {"OneProcessor", {0x1}, 1},          {"TwoPinned", {0x3}, 2},
    {"Scattered", {0x8421}, 4},          {"WholeWord", {~0UL}, 8 * sizeof(unsigned long)},
    {"PastTheFirstWord", {0x0, 0x5}, 2}, {"Empty", {0x0, 0x0}, 0},
};

class ProcessorsInMaskTest : public testing::TestWithParam<Mask> {};

TEST_P(ProcessorsInMaskTest, CountsTheProcessorsAllowed) {
  EXPECT_EQ(ProcessorsInMask(GetParam().Words), GetParam().Processors);
}

INSTANTIATE_TEST_SUITE_P(Masks, ProcessorsInMaskTest, testing::ValuesIn(kMasks),
                         [](const testing::TestParamInfo<Mask>& param) {
                           return std::string(param.param.Name);
                         });

// A cpu.max text and the processors its quota is worth.
struct Quota {
  const char* Name;
  std::string_view CpuMax;
  std::optional<std::uint32_t> Processors;
};

const Quota kQuotas[] = {
    {"NoQuota", "max 100000\n", std::nullopt},
    {"OneProcessor", "100000 100000\n", 1},
    {"HalfAProcessorIsOne", "50000 100000\n", 1},
    {"JustOverOneIsTwo", "100001 100000\n", 2},
    {"OneAndAHalfIsTwo", "150000 100000\n", 2},
    {"Four", "400000 100000", 4},
    {"ShortPeriod", "20000 10000\n", 2},
    {"ZeroQuota", "0 100000\n", std::nullopt},
    {"ZeroPeriod", "100000 0\n", std::nullopt},
    {"QuotaOnly", "100000\n", std::nullopt},
    {"TrailingText", "100000 100000 x\n", std::nullopt},
    {"Empty", "", std::nullopt},
};

class ProcessorsOfQuotaTest : public testing::TestWithParam<Quota> {};

TEST_P(ProcessorsOfQuotaTest, WholeProcessorsRoundedUp) {
  EXPECT_EQ(ProcessorsOfQuota(GetParam().CpuMax), GetParam().Processors);
}

INSTANTIATE_TEST_SUITE_P(Quotas, ProcessorsOfQuotaTest, testing::ValuesIn(kQuotas),
                         [](const testing::TestParamInfo<Quota>& param) {
                           return std::string(param.param.Name);
                         });

// A process's affinity mask count and its files, and the processors it may keep busy.
struct ProcessorMachine {
  const char* Name;
  std::uint32_t InMask;
  std::map<std::string, std::string> Files;
  std::uint32_t Processors;
};

const ProcessorMachine kProcessorMachines[] = {
    {"MaskAlone", 15, {}, 15},
    {"PinnedToOne", 1, {{"/proc/self/cgroup", kV2Group}}, 1},
    {"GroupWithoutQuota",
     15,
     {{"/proc/self/cgroup", kV2Group}, {"/sys/fs/cgroup/user.slice/wake/cpu.max", "max 100000\n"}},
     15},
    {"GroupQuota",
     15,
     {{"/proc/self/cgroup", kV2Group},
      {"/sys/fs/cgroup/user.slice/wake/cpu.max", "250000 100000\n"}},
     3},
    // A parent's quota binds the groups below it.
    {"ParentQuota",
     15,
     {{"/proc/self/cgroup", kV2Group},
      {"/sys/fs/cgroup/user.slice/wake/cpu.max", "max 100000\n"},
      {"/sys/fs/cgroup/user.slice/cpu.max", "200000 100000\n"}},
     2},
    // A container sees its own group as the root of the hierarchy.
    {"ContainerRoot",
     15,
     {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/cpu.max", "100000 100000\n"}},
     1},
    // A quota worth more than the mask allows leaves the mask's count.
    {"MaskTighterThanQuota",
     2,
     {{"/proc/self/cgroup", kV2Group},
      {"/sys/fs/cgroup/user.slice/wake/cpu.max", "800000 100000\n"}},
     2},
    // The hierarchy mounted elsewhere, as the mount table says.
    {"MountedElsewhere",
     15,
     {{"/proc/self/cgroup", kV2Group},
      {"/proc/self/mounts", "cgroup2 /run/cg cgroup2 rw,nosuid 0 0\n"},
      {"/run/cg/user.slice/wake/cpu.max", "300000 100000\n"}},
     3},
    // cgroup v1: the quota and the period in files of their own, -1 for no quota.
    {"GroupV1Quota",
     15,
     {{"/proc/self/cgroup", "4:memory:/box\n2:cpu,cpuacct:/box/run\n"},
      {"/proc/self/mounts", "cgroup /sys/fs/cgroup/cpu,cpuacct cgroup rw,cpu,cpuacct 0 0\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/box/run/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/box/run/cpu.cfs_period_us", "100000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "350000\n"},
      {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"}},
     4},
    {"GroupV1NoQuota",
     15,
     {{"/proc/self/cgroup", "1:cpu:/\n0::/\n"},
      {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
      {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
     15},
    // No processor in the mask still leaves the run one.
    {"NoneTold", 0, {}, 1},
};

class ProcessorBudgetTest : public testing::TestWithParam<ProcessorMachine> {};

TEST_P(ProcessorBudgetTest, MaskLimitedByEveryGroupsQuota) {
  const ProcessorMachine& machine = GetParam();
  EXPECT_EQ(ProcessorBudgetFrom(
                [&](const std::string& path) {
                  const auto file = machine.Files.find(path);
                  return file == machine.Files.end() ? std::string() : file->second;
                },
                machine.InMask),
            machine.Processors);
}

INSTANTIATE_TEST_SUITE_P(Machines, ProcessorBudgetTest, testing::ValuesIn(kProcessorMachines),
                         [](const testing::TestParamInfo<ProcessorMachine>& param) {
                           return std::string(param.param.Name);
                         });

// This process may use at least one processor, and no more than the machine has.
TEST(ProcessorBudget, ThisProcessHasAtLeastOne) {
  const std::uint32_t processors = ProcessorBudget();
  EXPECT_GE(processors, 1u);
  EXPECT_LE(processors, std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace wakegen
