#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "document/FileSink.h"
#include "document/TextStream.h"

namespace wakegen {
namespace {

// Keeps what the stream hands on.
class StringSink : public FileSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  void Append(std::string_view bytes) override { text_.append(bytes); }
  void Commit() override {}
  void EnsureRoom(std::uint64_t bytes) override { (void)bytes; }

 private:
  std::string& text_;
};

// Texts of any length make room for themselves, next to numbers and literals put unchecked.
TEST(TextStreamRoom, LongTextsMakeRoomForThemselves) {
  std::string written;
  TextStream out(std::make_unique<StringSink>(written));
  const std::string longText(300000, 'a');
  for (int i = 0; i < 40; ++i) {
    out.WriteLine("bone { ", longText, " ", i, "\"");
  }
  out.Close();
  ASSERT_EQ(written.size(), 40 * (7 + longText.size() + 1 + 1 + 1 + 2) + 30);
  EXPECT_EQ(written.substr(written.size() - 6), " 39\"\r\n");
}

// Literals and numbers go in without a check because no line comes near the room kept behind
// the flush mark; a line that did would write past the buffer, so debug builds stop it first.
TEST(TextStreamRoomDeathTest, ALineOutgrowingTheRoomStopsDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is compiled into debug builds only";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto outgrow = [] {
    std::string written;
    TextStream out(std::make_unique<StringSink>(written));
    for (int i = 0; i < 2000000; ++i) {
      out.Write(" floatkey { ", i, " 20 \"?\"}");
    }
  };
  EXPECT_DEATH(outgrow(), "a line outgrew the room");
#endif
}

}  // namespace
}  // namespace wakegen
