#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "output/RunError.h"
#include "platform/SaveFileSystem.h"
#include "platform/SaveSignals.h"

namespace wakegen {
namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The window's way: a signal during a save cancels the run, keeps the old file, leaves no
// temporary file, and is handed to the window afterwards.
TEST(SaveCancel, SignalDuringASaveCancelsIt) {
  char folderName[] = "/tmp/wakegen-cancel-XXXXXX";
  ASSERT_NE(::mkdtemp(folderName), nullptr);
  const std::filesystem::path folder = folderName;
  const std::filesystem::path target = folder / "keep.an8";
  std::ofstream(target, std::ios::binary) << "old\r\n";

  CancelSavesOnSignals("test");
  SaveFileSystem disk;
  {
    std::unique_ptr<TextStream> stream = disk.CreateTextFile(target.string());
    stream->WriteLine(std::string(2 << 20, 'x'));
    ASSERT_EQ(::raise(SIGTERM), 0);
    bool cancelled = false;
    try {
      stream->WriteLine(std::string(2 << 20, 'y'));
      stream->Close();
    } catch (const RunCancelled&) {
      cancelled = true;
    }
    EXPECT_TRUE(cancelled);
  }
  EXPECT_EQ(TakePendingSignal(), SIGTERM);
  EXPECT_EQ(TakePendingSignal(), 0);
  EXPECT_EQ(Contents(target), "old\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);

  // Once the signal is taken, the next save works.
  disk.CreateTextFile(target.string())->Close();
  EXPECT_EQ(Contents(target), "");
  std::filesystem::remove_all(folder);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
}

}  // namespace
}  // namespace wakegen
