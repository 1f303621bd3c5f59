#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "output/FileSink.h"
#include "output/RunError.h"
#include "output/TextStream.h"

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

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
const std::string kNoRoom = "cannot write \"wake.an8\": No space left on device";

// What a RecordingSink saw; read once the stream is closed or gone.
struct SinkLog {
  std::string Bytes;
  std::size_t Appends = 0;
  bool Committed = false;
  bool Destroyed = false;
};

// Keeps what it is given; fails its `failAt`-th Append (counting from 1) the way a full disk
// does, and takes `stall` over its first Append, like a disk that is busy for a moment.
class RecordingSink : public FileSink {
 public:
  RecordingSink(std::shared_ptr<SinkLog> log, std::size_t failAt, std::chrono::milliseconds stall)
      : log_(std::move(log)), failAt_(failAt), stall_(stall) {}
  ~RecordingSink() override { log_->Destroyed = true; }
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void Append(std::string_view bytes) override {
    if (log_->Appends == 0) {
      std::this_thread::sleep_for(stall_);
    }
    if (++log_->Appends == failAt_) {
      throw RunError(ErrorKind::FileError, kNoRoom);
    }
    log_->Bytes.append(bytes);
  }
  void Commit() override { log_->Committed = true; }
  void EnsureRoom(std::uint64_t) override {}

 private:
  std::shared_ptr<SinkLog> log_;
  std::size_t failAt_;
  std::chrono::milliseconds stall_;
};

std::unique_ptr<TextStream> StreamInto(std::shared_ptr<SinkLog> log, std::size_t failAt = kNever,
                                       std::chrono::milliseconds stall = {}) {
  return std::make_unique<TextStream>(
      std::make_unique<RecordingSink>(std::move(log), failAt, stall));
}

// Writes `lines` lines of mixed pieces (and one long text in the middle when `longText` is not
// 0) to the stream, and the same bytes, each line after it is written, to `expected`.
void WriteLines(TextStream& out, std::string& expected, std::size_t lines,
                std::size_t longText = 0) {
  const std::string filler(200, 'x');
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string_view tail(filler.data(), i % 197);
    expected += "line { " + std::to_string(static_cast<std::int64_t>(i) * 7919) + " " +
                std::string(tail) + " }\r\n";
    out.WriteLine("line { ", static_cast<std::int64_t>(i) * 7919, " ", tail, " }");
    if (longText != 0 && i == lines / 2) {
      const std::string text(longText, 'L');
      expected += text;
      out.Write(text);
    }
  }
}

std::string WriteLines(TextStream& out, std::size_t lines) {
  std::string expected;
  WriteLines(out, expected, lines);
  return expected;
}

struct Document {
  const char* Name;
  std::size_t Lines;
  std::size_t LongText;
};

class StreamBytes : public testing::TestWithParam<Document> {};

TEST_P(StreamBytes, ReachTheSinkInOrderAndWhole) {
  const auto log = std::make_shared<SinkLog>();
  auto out = StreamInto(log);
  std::string expected;
  std::vector<std::uint64_t> progress;
  std::size_t furthestAhead = 0;  // bytes given to the stream and not yet to the sink
  out->SetProgress([&](std::uint64_t written) {
    progress.push_back(written);
    furthestAhead = std::max(furthestAhead, expected.size() - static_cast<std::size_t>(written));
  });
  WriteLines(*out, expected, GetParam().Lines, GetParam().LongText);
  out->Close();

  EXPECT_TRUE(log->Committed);
  ASSERT_EQ(log->Bytes.size(), expected.size());
  EXPECT_TRUE(log->Bytes == expected) << "the bytes differ";
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), expected.size());
  // The stream never holds more than a few blocks of the document, however long it is.
  EXPECT_LE(furthestAhead, (std::size_t{4} << 20) + GetParam().LongText);
  // The sink gets large writes: every one but the last carries at least a whole block.
  EXPECT_LE(log->Appends, (expected.size() >> 20) + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamBytes,
                         testing::Values(Document{"Empty", 0, 0}, Document{"OneLine", 1, 0},
                                         Document{"OneBlock", 2000, 0},
                                         Document{"SeveralBlocks", 40000, 0},
                                         Document{"ManyBlocks", 120000, 0},
                                         Document{"TextLongerThanABlock", 40000, 3 << 20}),
                         [](const testing::TestParamInfo<Document>& param) {
                           return std::string(param.param.Name);
                         });

// Runs of bytes of every length up to a block's share, put after one another (the pieces of a
// .glb): they reach the sink whole and in order, and a block is filled to its mark and no
// further, so that no block grows (which would copy it) and every write but the last is one
// block of 1 MiB.
TEST(StreamRunsOfBytes, FillEachBlockToItsMark) {
  const auto log = std::make_shared<SinkLog>();
  auto out = StreamInto(log);
  std::string expected;
  for (std::size_t k = 0; expected.size() < (std::size_t{5} << 20); ++k) {
    const std::string run((k * 7919) % (std::size_t{96} << 10) + 1,
                          static_cast<char>('a' + k % 26));
    expected += run;
    out->WriteBytes(run);
  }
  out->Close();
  ASSERT_EQ(log->Bytes.size(), expected.size());
  EXPECT_TRUE(log->Bytes == expected) << "the bytes differ";
  EXPECT_EQ(log->Appends, (expected.size() >> 20) + 1);
  EXPECT_EQ(log->Bytes.size() - (log->Appends - 1) * (std::size_t{1} << 20),
            expected.size() % (std::size_t{1} << 20));
}

struct SinkFailure {
  const char* Name;
  std::size_t Lines;
  std::size_t FailAt;
};

class StreamFailure : public testing::TestWithParam<SinkFailure> {};

TEST_P(StreamFailure, SurfacesAsTheSinksErrorWithNothingCommitted) {
  const auto log = std::make_shared<SinkLog>();
  auto out = StreamInto(log, GetParam().FailAt);
  try {
    WriteLines(*out, GetParam().Lines);
    out->Close();
    FAIL() << "the failed write went unreported";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::FileError);
    EXPECT_EQ(error.what(), kNoRoom + " (file error)");
  }
  EXPECT_FALSE(log->Committed);
  // Nothing after the failed block is written.
  EXPECT_EQ(log->Appends, GetParam().FailAt);
  out.reset();
  EXPECT_TRUE(log->Destroyed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamFailure,
    testing::Values(SinkFailure{"OnlyBlock", 100, 1}, SinkFailure{"FirstOfMany", 60000, 1},
                    SinkFailure{"MiddleOfMany", 60000, 5}, SinkFailure{"LastBlock", 14000, 2}),
    [](const testing::TestParamInfo<SinkFailure>& param) { return std::string(param.param.Name); });

TEST(StreamAbandoned, MidDocumentStopsTheWriterAndCommitsNothing) {
  const auto log = std::make_shared<SinkLog>();
  auto out = StreamInto(log, kNever, std::chrono::milliseconds(200));
  int handedOn = 0;  // blocks given to the writer, one report each
  out->SetProgress([&](std::uint64_t) { ++handedOn; });
  // Two blocks, which the stream hands on without waiting: the first is still being written
  // when the stream goes, the second is waiting. Four blocks' worth of lines at most, so that a
  // stream that never reports ends the loop as well.
  constexpr int kLineCap = 3 * (1 << 20) / 40;
  for (int i = 0; i < kLineCap && handedOn < 2; ++i) {
    out->WriteLine("bone { \" bone ", i, "\" } dof { \"X\"  0  0  0 unlimited { } }");
  }
  ASSERT_EQ(handedOn, 2);
  out.reset();
  EXPECT_TRUE(log->Destroyed);
  EXPECT_FALSE(log->Committed);
  // The blocks still waiting were dropped rather than written; only a write under way, if the
  // writer had started one, was finished.
  EXPECT_LE(log->Appends, 1u);
}

TEST(StreamAbandoned, AfterAFailedWriteStillEndsCleanly) {
  const auto log = std::make_shared<SinkLog>();
  auto out = StreamInto(log, 2);
  EXPECT_THROW(WriteLines(*out, 60000), RunError);
  out.reset();
  EXPECT_TRUE(log->Destroyed);
  EXPECT_FALSE(log->Committed);
}

TEST(StreamProgress, ACancelFromTheCallbackDropsTheDocument) {
  const auto log = std::make_shared<SinkLog>();
  auto out = StreamInto(log);
  out->SetProgress([](std::uint64_t written) {
    if (written > (std::uint64_t{1} << 20)) {
      throw RunCancelled{};
    }
  });
  EXPECT_THROW(WriteLines(*out, 60000), RunCancelled);
  out.reset();
  EXPECT_TRUE(log->Destroyed);
  EXPECT_FALSE(log->Committed);
}

}  // namespace
}  // namespace wakegen
