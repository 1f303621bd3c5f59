#pragma once

#include <gtest/gtest.h>

#include <string>

namespace wakegen::test {

// The bytes of tests/golden/<name>.
std::string Golden(const std::string& name);

// Passes when both documents are byte-identical; otherwise names the first differing line.
testing::AssertionResult SameDocument(const std::string& expected, const std::string& actual);

}  // namespace wakegen::test
