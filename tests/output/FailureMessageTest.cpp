#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "output/RunError.h"

namespace wakegen {
namespace {

struct Shown {
  const char* Name;
  std::function<void()> Throw;
  const char* Message;
};

class ShownFailureTest : public testing::TestWithParam<Shown> {};

// Each kind of failure is told the user once, by FailureMessage: the run's own with its kind,
// memory running out as too large, a broken invariant as the program's fault with a request
// to report it, anything else as it says.
TEST_P(ShownFailureTest, TellsTheUser) {
  try {
    GetParam().Throw();
    FAIL() << "nothing thrown";
  } catch (const std::exception& error) {
    EXPECT_EQ(FailureMessage(error), GetParam().Message);
  }
}

const Shown kShown[] = {
    {"RunError", [] { throw RunError(ErrorKind::FileError, "no file path given"); },
     "no file path given (file error)"},
    {"OutOfMemory", [] { throw std::bad_alloc(); }, "not enough memory for this run (too large)"},
    {"TooLongAVector", [] { throw std::length_error("vector::reserve"); },
     "not enough memory for this run (too large)"},
    {"BrokenInvariant",
     [] { throw std::logic_error("the JSON's bytes differ from its planned length"); },
     "the program went wrong: the JSON's bytes differ from its planned length (internal "
     "error)\nThis is a fault of wakegen, not of the numbers given. Please report it with the "
     "field texts and options of the run."},
    {"OutOfRange", [] { throw std::out_of_range("map::at"); },
     "the program went wrong: map::at (internal error)\nThis is a fault of wakegen, not of the "
     "numbers given. Please report it with the field texts and options of the run."},
    {"SystemFailure",
     [] { throw std::system_error(std::make_error_code(std::errc::io_error), "flush"); },
     "flush: Input/output error"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ShownFailureTest, testing::ValuesIn(kShown),
                         [](const testing::TestParamInfo<Shown>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
