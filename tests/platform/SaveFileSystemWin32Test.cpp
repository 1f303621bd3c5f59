#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/RunError.h"
#include "platform/SaveFileSystem.h"

namespace wakegen {
namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path FromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The names in a folder, by Windows' own calls: the C++ library's folder walk does not take
// the long form of a path everywhere.
std::vector<std::wstring> Entries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      names.push_back(name);
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return names;
}

// Removes a folder and everything in it, read-only files included.
void RemoveTree(const std::wstring& folder) {
  for (const std::wstring& name : Entries(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if ((::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      RemoveTree(path);
    } else {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(path.c_str());
    }
  }
  ::RemoveDirectoryW(folder.c_str());
}

// A folder of its own under the temporary folder, removed with its files at the end.
class SaveFolder : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("wakegen-save-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { RemoveTree(L"\\\\?\\" + folder_.wstring()); }
  std::size_t FilesLeft() const { return Entries(folder_.wstring()).size(); }
  std::string Save(const std::string& path, const std::string& bytes) {
    SaveFileSystem disk;
    try {
      std::unique_ptr<TextStream> stream = disk.CreateTextFile(path);
      stream->WriteBytes(bytes);
      stream->Close();
    } catch (const RunError& error) {
      return error.what();
    }
    return "";
  }
  std::filesystem::path folder_;
};

// The replacement keeps what Windows records of the old file beside its bytes: here, that it
// is hidden.
TEST_F(SaveFolder, ReplacingKeepsTheAttributes) {
  const std::filesystem::path target = folder_ / "hidden.an8";
  std::ofstream(target, std::ios::binary) << "old\r\n";
  ASSERT_NE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  EXPECT_EQ(Save(Utf8(target), "new\r\n"), "");
  EXPECT_EQ(Contents(target), "new\r\n");
  EXPECT_NE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(FilesLeft(), 1u);
}

// A read-only file is refused before a byte is written, whoever runs the program: the bytes
// and the attribute stay, and nothing is left beside it.
TEST_F(SaveFolder, ReadOnlyTargetIsRefused) {
  const std::filesystem::path target = folder_ / "locked.an8";
  std::ofstream(target, std::ios::binary) << "old\r\n";
  ASSERT_NE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  EXPECT_EQ(Save(Utf8(target), "new\r\n"),
            "cannot write " + Quoted(Utf8(target), kWholePath) + ": it is read-only (file error)");
  EXPECT_EQ(Contents(target), "old\r\n");
  EXPECT_EQ(::GetFileAttributesW(target.c_str()), attributes);
  EXPECT_EQ(FilesLeft(), 1u);
}

// A target another program holds open without sharing it: the replace fails with a message of
// its own, the old bytes stay and the new file is removed.
TEST_F(SaveFolder, TargetOpenElsewhereKeepsTheOldFile) {
  const std::filesystem::path target = folder_ / "open.an8";
  std::ofstream(target, std::ios::binary) << "old\r\n";
  const HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Save(Utf8(target), "new\r\n"), "cannot write " + Quoted(Utf8(target), kWholePath) +
                                               ": it is open in another program (file error)");
  ::CloseHandle(held);
  EXPECT_EQ(Contents(target), "old\r\n");
  EXPECT_EQ(FilesLeft(), 1u);
}

// Names Windows does not take as a new file's, each with its own message, and nothing made.
struct Refusal {
  const char* Name;
  const char* Path;  // under the test's folder
  const char* Reason;
};

const Refusal kRefusals[] = {
    {"Device", "NUL", "NUL is the name of a device on Windows, not of a file"},
    {"DeviceWithExtension", "con.an8", "CON is the name of a device on Windows, not of a file"},
    {"DeviceBeforeSpaces", "Com1 .glb", "COM1 is the name of a device on Windows, not of a file"},
    {"Printer", "lpt9.an8", "LPT9 is the name of a device on Windows, not of a file"},
    {"SuperscriptDigit", "COM\xC2\xB9.an8",
     "COM\xC2\xB9 is the name of a device on Windows, not of a file"},
    {"SuperscriptDigitLowerCase", "com\xC2\xB2.glb",
     "COM\xC2\xB2 is the name of a device on Windows, not of a file"},
    {"SuperscriptPrinter", "Lpt\xC2\xB3",
     "LPT\xC2\xB3 is the name of a device on Windows, not of a file"},
    {"ConsoleInput", "CONIN$", "CONIN$ is the name of a device on Windows, not of a file"},
    {"ConsoleOutputWithExtension", "conout$.an8",
     "CONOUT$ is the name of a device on Windows, not of a file"},
    {"DeviceWithTwoExtensions", "Nul.tar.gz",
     "NUL is the name of a device on Windows, not of a file"},
    {"Question", "wake?.an8", "Windows does not allow \"?\" in a file name"},
    {"Star", "*.an8", "Windows does not allow \"*\" in a file name"},
    {"Quote", "a\"b.an8", "Windows does not allow \"\\\"\" in a file name"},
    {"Pipe", "a|b.an8", "Windows does not allow \"|\" in a file name"},
    {"Colon", "a:b.an8", "Windows does not allow \":\" in a file name"},
    {"Angle", "a<b.an8", "Windows does not allow \"<\" in a file name"},
    {"Control", "a\tb.an8", "Windows does not allow \"\\x09\" in a file name"},
    {"EndsInDot", "wake.", "Windows does not allow a file name that ends in a dot or a space"},
    {"EndsInSpace", "wake.an8 ",
     "Windows does not allow a file name that ends in a dot or a space"},
    {"TrailingSlash", "sub\\", "it is a folder"},
};

class SaveRefusalTest : public SaveFolder, public testing::WithParamInterface<Refusal> {};

TEST_P(SaveRefusalTest, ClearMessageAndNothingMade) {
  const std::string path = Utf8(folder_) + "\\" + GetParam().Path;
  EXPECT_EQ(Save(path, "new\r\n"), "cannot write " + Quoted(path, kWholePath) + ": " +
                                       GetParam().Reason + " (file error)");
  EXPECT_EQ(FilesLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& param) {
                           return std::string(param.param.Name);
                         });

// Names Windows users type that are files: either slash, a drive-relative form, spaces,
// letters beyond ASCII and a path longer than 260 characters.
struct Accepted {
  const char* Name;
  std::string Path;  // under the test's folder
};

const Accepted kAccepted[] = {
    {"ForwardSlashes", "sub/wake.an8"},
    {"Spaces", "sub\\my wake  2.an8"},
    {"NonAscii", "sub\\w\xC3\xA4ke \xC3\xBC.an8"},
    {"DeviceWordInside", "sub\\console.an8"},
    {"OtherSuperscriptDigit", "sub\\COM\xE2\x81\xB4.an8"},
    {"SuperscriptAfterDevice", "sub\\COM1\xC2\xB9.an8"},
    // A device's name is the file's alone: a folder of that name (made in the long form) holds
    // files.
    {"DeviceNamedFolder", "sub\\COM\xC2\xB9\\wake.an8"},
    {"Long", "sub\\" + std::string(120, 'd') + "\\" + std::string(120, 'e') + "\\" +
                 std::string(100, 'f') + ".an8"},
};

class SaveAcceptedTest : public SaveFolder, public testing::WithParamInterface<Accepted> {};

TEST_P(SaveAcceptedTest, Written) {
  // Read back through the long form, which takes only backslashes.
  const std::filesystem::path target =
      L"\\\\?\\" + (folder_ / FromUtf8(GetParam().Path)).make_preferred().wstring();
  std::filesystem::create_directories(target.parent_path());
  EXPECT_EQ(Save(Utf8(folder_) + "\\" + GetParam().Path, "new\r\n"), "");
  EXPECT_EQ(Contents(target), "new\r\n");
  EXPECT_EQ(Entries(target.parent_path().wstring()).size(), 1u);
  RemoveTree(L"\\\\?\\" + (folder_ / "sub").wstring());
}

INSTANTIATE_TEST_SUITE_P(Names, SaveAcceptedTest, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<Accepted>& param) {
                           return std::string(param.param.Name);
                         });

}  // namespace
}  // namespace wakegen
