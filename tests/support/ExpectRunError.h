#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "output/RunError.h"

namespace wakegen::test {

// Whether `statement` throws a RunError of `kind` whose message holds `messagePart`.
template <typename Statement>
testing::AssertionResult ThrowsRunError(Statement statement, ErrorKind kind,
                                        std::string_view messagePart) {
  try {
    statement();
  } catch (const RunError& error) {
    if (error.Kind() != kind) {
      return testing::AssertionFailure() << "it threw " << KindName(error.Kind()) << " instead of "
                                         << KindName(kind) << ": " << error.what();
    }
    if (std::string_view(error.what()).find(messagePart) == std::string_view::npos) {
      return testing::AssertionFailure()
             << "its message \"" << error.what() << "\" lacks \"" << messagePart << "\"";
    }
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "it threw nothing";
}

}  // namespace wakegen::test

// Expects `statement` to fail the run with a RunError of `kind` whose message holds
// `messagePart` (the whole message, or a piece of it).
#define EXPECT_RUN_ERROR(statement, kind, messagePart)                                \
  EXPECT_TRUE(::wakegen::test::ThrowsRunError([&] { statement; }, kind, messagePart)) \
      << "for " #statement
