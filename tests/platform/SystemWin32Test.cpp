#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/System-win32.h"

namespace wakegen {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

struct Machine {
  const char* Name;
  WindowsMemory Memory;
  std::uint64_t Bytes;  // the smallest room, before the margin
  std::string_view Limit;
};

const Machine kMachines[] = {
    // A 64-bit process has terabytes of address space: the physical memory decides.
    {"PhysicalMemory",
     {8192 * kMiB, 128ULL << 40, std::nullopt},
     8192 * kMiB,
     "of memory available now"},
    // A job object that limits the process's memory below what is free.
    {"JobLimit",
     {8192 * kMiB, 128ULL << 40, 300 * kMiB},
     300 * kMiB,
     "its job object may still use"},
    // A job already at its limit leaves nothing: every run fails.
    {"JobFull", {8192 * kMiB, 128ULL << 40, 0}, 0, "its job object may still use"},
    // A 32-bit address space smaller than the memory free.
    {"AddressSpace",
     {8192 * kMiB, 1800 * kMiB, std::nullopt},
     1800 * kMiB,
     "the address space left to it allows"},
};

class WindowsMemoryBudgetTest : public testing::TestWithParam<Machine> {};

TEST_P(WindowsMemoryBudgetTest, SmallestLimitLessAMarginAndItsName) {
  const Machine& machine = GetParam();
  const MemoryLimit budget = MemoryBudgetFrom(machine.Memory);
  const std::uint64_t expected = machine.Bytes == 0 ? 1 : machine.Bytes - machine.Bytes / 8;
  EXPECT_EQ(budget.Bytes, expected);
  EXPECT_EQ(budget.Name, machine.Limit);
}

INSTANTIATE_TEST_SUITE_P(Machines, WindowsMemoryBudgetTest, testing::ValuesIn(kMachines),
                         [](const testing::TestParamInfo<Machine>& param) {
                           return std::string(param.param.Name);
                         });

TEST(WindowsMemoryBudget, NothingKnownIsNoLimit) {
  EXPECT_EQ(MemoryBudgetFrom(WindowsMemory{}).Bytes, 0u);
}

// The real call: this machine has some memory free, and says from which limit.
TEST(WindowsMemoryBudget, TheSystemTellsABudget) {
  const MemoryLimit budget = MemoryBudgetBytes();
  EXPECT_GT(budget.Bytes, 0u);
  EXPECT_FALSE(budget.Name.empty());
}

// An affinity mask and the processors it allows; an empty one still leaves the run one.
TEST(ProcessorsInAffinity, CountsTheProcessorsAllowed) {
  const std::pair<std::uint64_t, std::uint32_t> kMasks[] = {
      {0x1, 1}, {0x3, 2}, {0x8421, 4}, {~std::uint64_t{0}, 64}, {0x0, 1}};
  for (const auto& [mask, processors] : kMasks) {
    EXPECT_EQ(ProcessorsInAffinity(mask), processors) << std::hex << mask;
  }
}

}  // namespace
}  // namespace wakegen
