#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/WindowsText.h"

namespace wakegen {
namespace {

// Windows' errors in the words the Linux build uses for the same fault, so that a message reads
// alike on both; the others in Windows' words with their number.
struct ErrorCase {
  const char* Name;
  unsigned long Code;
  std::string Text;
};

const ErrorCase kErrors[] = {
    {"FileNotFound", ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {"PathNotFound", ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {"AccessDenied", ERROR_ACCESS_DENIED, "Permission denied"},
    {"DiskFull", ERROR_DISK_FULL, "No space left on device"},
    {"BrokenPipe", ERROR_BROKEN_PIPE, "Broken pipe"},
    {"PipeNotConnected", ERROR_PIPE_NOT_CONNECTED, "Broken pipe"},
    {"InvalidHandle", ERROR_INVALID_HANDLE, "Bad file descriptor"},
    {"SharingViolation", ERROR_SHARING_VIOLATION, "it is open in another program"},
};

class WindowsErrorTextTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(WindowsErrorTextTest, ReadsAsOnLinux) {
  EXPECT_EQ(WindowsErrorText(GetParam().Code), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Errors, WindowsErrorTextTest, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<ErrorCase>& param) {
                           return std::string(param.param.Name);
                         });

TEST(WindowsErrorText, OthersInWindowsWordsWithTheirNumber) {
  const std::string text = WindowsErrorText(ERROR_NOT_READY);
  EXPECT_TRUE(text.ends_with("(Windows error 21)")) << text;
  EXPECT_FALSE(text.find('\n') != std::string::npos || text.find('\r') != std::string::npos);
}

// UTF-8 and UTF-16 both ways, letters outside the first plane included.
TEST(WindowsText, RoundTrips) {
  const std::string utf8 = "w\xC3\xA4ke \xC3\xBC \xF0\x9F\x8C\x8A.an8";
  const std::wstring wide = L"w\u00E4ke \u00FC \U0001F30A.an8";
  EXPECT_EQ(WideText(utf8), wide);
  EXPECT_EQ(Utf8Text(wide), utf8);
  EXPECT_EQ(WideText(""), L"");
}

}  // namespace
}  // namespace wakegen
