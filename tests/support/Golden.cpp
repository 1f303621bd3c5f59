/*
 * Loads reference documents as raw bytes and explains the first difference between two documents,
 * giving the line, the byte offset and both versions of that line.
 */
#include "support/Golden.h"

#include <fstream>
#include <sstream>

namespace wakegen::test {

std::string Golden(const std::string& name) {
  // Binary mode keeps CR LF untranslated. A missing file fails the test, which goes on with an
  // empty string.
  std::ifstream in(std::string(WAKEGEN_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing golden document " << name;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

testing::AssertionResult SameDocument(const std::string& expected, const std::string& actual) {
  if (expected == actual) {
    return testing::AssertionSuccess();
  }
  std::size_t line = 1;
  std::size_t start = 0;
  std::size_t i = 0;
  for (; i < expected.size() && i < actual.size() && expected[i] == actual[i]; ++i) {
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  // One start serves both texts because they agree up to it; a text that ends there shows the end
  // marker.
  const auto lineAt = [start](const std::string& text) {
    const std::size_t end = text.find('\n', start);
    return start >= text.size() ? std::string("<end of document>")
                                : text.substr(start, end == std::string::npos ? end : end - start);
  };
  return testing::AssertionFailure()
         << "documents differ at line " << line << " (byte " << i
         << ")\n  expected: " << testing::PrintToString(lineAt(expected))
         << "\n  actual:   " << testing::PrintToString(lineAt(actual))
         << "\n  sizes: " << expected.size() << " vs " << actual.size();
}

}  // namespace wakegen::test
