/*
 * Checks three steps of glTF output: choosing the format from a path, turning values into raw or
 * base64 bytes, and framing a .glb. Most stream and container tests hand Written a callback that
 * fills a GltfStream; it runs over a fresh in-memory disk, so no bytes pass from one test to
 * another, and the finished file comes back as a string to compare. U32At reads integers back out
 * of that string at fixed offsets. The size and overflow tests need no file: they use a counting
 * sink or the layout alone.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>

#include "gltf/GlbContainer.h"
#include "gltf/GltfStream.h"
#include "output/CountingSink.h"
#include "output/DocumentFormat.h"
#include "output/RunError.h"
#include "platform/MemoryFileSystem.h"

namespace wakegen {
namespace {

struct PathCase {
  const char* Name;
  const char* Path;
  DocumentFormat Format;
};

class FormatFromPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(FormatFromPathTest, ExtensionDecides) {
  EXPECT_EQ(FormatFromPath(GetParam().Path), GetParam().Format);
}

// The extension is what follows the last dot of the last path component, compared without case,
// and anything unknown falls back to An8. A file named just ".glb" counts as having the extension,
// unlike in std::filesystem, where its extension is empty.
const PathCase kPaths[] = {
    {"Glb", "wake.glb", DocumentFormat::Glb},
    {"GlbUpperCase", "dir/WAKE.GLB", DocumentFormat::Glb},
    {"GltfMixedCase", "wake.GlTf", DocumentFormat::Gltf},
    {"An8", "wake.an8", DocumentFormat::An8},
    {"NoExtension", "wake", DocumentFormat::An8},
    {"OtherExtension", "wake.gltf.bak", DocumentFormat::An8},
    {"ExtensionOnlyOnTheFolder", "models.glb/wake", DocumentFormat::An8},
    {"HiddenFileNamedGlb", ".glb", DocumentFormat::Glb},
    {"LongerExtension", "wake.glbx", DocumentFormat::An8},
};
INSTANTIATE_TEST_SUITE_P(Table, FormatFromPathTest, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<PathCase>& row) {
                           // GoogleTest needs these names to be unique and made of letters, digits
                           // or underscores, so the path itself would not do.
                           return std::string(row.param.Name);
                         });

// The bytes put through a GltfStream in `encoding`, as they reach the file.
template <typename Fill>
std::string Written(GltfStream::Encoding encoding, Fill fill) {
  auto disk = std::make_shared<MemoryDisk>();
  MemoryFileSystem files(disk);
  auto stream = files.CreateTextFile("out");
  GltfStream out(*stream, encoding);
  fill(out);
  // Finish must come before Close: only here does the stream learn that no bytes follow, so a
  // base64 tail of one or two bytes can get its "=" padding.
  out.Finish();
  stream->Close();
  return disk->Files.at("out");
}

// Reads little-endian, lowest byte first: 1C 00 00 00 gives 28. The casts keep bytes from 0x80 up
// from being sign-extended where char is signed. The caller must make sure that four bytes exist
// at the offset.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(bytes[at])} |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 8 |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 16 |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])} << 24;
}

TEST(GltfStream, Base64OfEveryTailLength) {
  EXPECT_EQ(Written(GltfStream::Encoding::Base64, [](GltfStream& out) { out.Put("Man"); }), "TWFu");
  EXPECT_EQ(Written(GltfStream::Encoding::Base64, [](GltfStream& out) { out.Put("Ma"); }), "TWE=");
  EXPECT_EQ(Written(GltfStream::Encoding::Base64, [](GltfStream& out) { out.Put("M"); }), "TQ==");
  EXPECT_EQ(Written(GltfStream::Encoding::Base64, [](GltfStream&) {}), "");
  // Little-endian order puts FC FD FE FF into the encoder; these bytes also reach the last two
  // digits of the alphabet, "+" and "/".
  EXPECT_EQ(Written(GltfStream::Encoding::Base64, [](GltfStream& out) { out.PutU32(0xFFFEFDFC); }),
            "/P3+/w==");
}

TEST(GltfStream, LongRunsStreamAcrossBlocksUnchanged) {
  // 200 003 bytes pass several blocks; the base64 text must equal the encoding done in one go.
  std::string bytes;
  for (int i = 0; i < 200003; ++i) {
    // The product stays below 2^31 for the largest i, and the odd factor makes the low byte run
    // through all 256 values.
    bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
  }
  const auto putAll = [&](GltfStream& out) {
    // 1000 is not a multiple of 3, so base64 groups straddle the calls to Put; the last call
    // carries 3 bytes.
    for (std::size_t at = 0; at < bytes.size(); at += 1000) {
      out.Put(std::string_view(bytes).substr(at, 1000));
    }
  };
  EXPECT_EQ(Written(GltfStream::Encoding::Raw, putAll), bytes);
  const std::string text = Written(GltfStream::Encoding::Base64, putAll);
  ASSERT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Visits whole groups only. 200003 leaves 2 bytes over, whose padded group is covered by the
  // size check above.
  for (std::size_t group = 0; group + 3 <= bytes.size(); group += 3) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[group + k]); };
    const std::string expected = {kDigits[b(0) >> 2], kDigits[(b(0) & 3) << 4 | b(1) >> 4],
                                  kDigits[(b(1) & 15) << 2 | b(2) >> 6], kDigits[b(2) & 63]};
    ASSERT_EQ(text.substr(group / 3 * 4, 4), expected) << "at byte " << group;
  }
}

// Puts each value straight into a GltfStream, with the names PackedBytes uses.
struct OneByOne {
  GltfStream& Out;
  void U16(std::uint16_t value) { Out.PutU16(value); }
  void U32(std::uint32_t value) { Out.PutU32(value); }
  void F32(float value) { Out.PutF32(value); }
};

TEST(GltfStream, PackedRecordsMatchValuesPutOneByOne) {
  // One byte first, so that the 24-byte records straddle the ends of blocks; the first record
  // holds a negative zero, a NaN's bits and the largest values of both widths.
  const auto record = [](int i, auto& to) {
    const auto n = static_cast<std::uint32_t>(i);
    // Unsigned arithmetic wraps, and the odd factor gives each record a different value, so a lost
    // or swapped record shows.
    to.U32(n * 2654435761U);
    // Record 0 carries the negative zero, the later ones the NaN; bit patterns are compared
    // because a NaN never equals itself.
    to.F32(std::bit_cast<float>(i == 0 ? 0x80000000U : 0x7FC00001U));
    to.U32(0xFFFFFFFFU);
    to.U32(n);
    to.U32(~n);
    to.U16(0xFFFF);
    to.U16(0x0102);
  };
  constexpr int kRecords = 9000;
  const std::string packed = Written(GltfStream::Encoding::Raw, [&](GltfStream& out) {
    out.Put("x");
    for (int i = 0; i < kRecords; ++i) {
      // The size must match what record writes: five 4-byte values and two 2-byte ones, 24 in all.
      PackedBytes<24> bytes;
      record(i, bytes);
      out.Put(bytes);
    }
  });
  const std::string single = Written(GltfStream::Encoding::Raw, [&](GltfStream& out) {
    out.Put("x");
    OneByOne to{out};
    for (int i = 0; i < kRecords; ++i) {
      record(i, to);
    }
  });
  ASSERT_EQ(packed.size(), 1 + 24U * kRecords);
  EXPECT_EQ(packed, single);
  EXPECT_EQ(U32At(packed, 1 + 4), 0x80000000U);
  EXPECT_EQ(packed.substr(1 + 22, 2), std::string("\x02\x01"));
}

TEST(GltfStream, NumbersReadBackAsTheSameFloat) {
  const std::string text = Written(GltfStream::Encoding::Raw, [](GltfStream& out) {
    out.PutNumber(20.0F);
    out.Put(",");
    // Written as plain 0, which still compares equal to negative zero.
    out.PutNumber(-0.0F);
    out.Put(",");
    out.PutNumber(1.0F / 24.0F);
    out.Put(",");
    out.PutNumber(std::int64_t{-65536});
  });
  EXPECT_EQ(text, "20,0,0.041666668,-65536");
}

TEST(GltfStream, CountingSinkCountsWhatWouldBeWritten) {
  CountingSink counter;
  GltfStream out(counter);
  out.Put("{\"asset\":");
  out.PutNumber(12345678);
  out.PadTo4(' ');
  // 9 characters of text and 8 digits make 17, padded to 20.
  EXPECT_EQ(out.Size(), 20U);
  out.Finish();
  EXPECT_EQ(counter.Bytes(), 20U);
}

TEST(GlbContainer, HeaderChunksAndPadding) {
  const std::string json = R"({"asset":{"version":"2.0"}})";  // 27 bytes: one space of padding
  const std::string bin = "\x01\x02\x03\x04\x05";             // 5 bytes: three zeros of padding
  const GlbLayout layout = LayoutGlb(json.size(), bin.size());
  EXPECT_EQ(layout.JsonChunkLength, 28U);
  EXPECT_EQ(layout.BinChunkLength, 8U);
  EXPECT_EQ(layout.FileLength, 12U + 8U + 28U + 8U + 8U);
  const std::string file = Written(GltfStream::Encoding::Raw, [&](GltfStream& out) {
    WriteGlbStart(out, layout);
    out.Put(json);
    WriteGlbBinStart(out, layout);
    out.Put(bin);
    WriteGlbEnd(out);
  });
  ASSERT_EQ(file.size(), layout.FileLength);
  EXPECT_EQ(file.substr(0, 4), "glTF");
  EXPECT_EQ(U32At(file, 4), 2U);
  EXPECT_EQ(U32At(file, 8), layout.FileLength);
  EXPECT_EQ(U32At(file, 12), 28U);
  EXPECT_EQ(file.substr(16, 4), "JSON");
  EXPECT_EQ(file.substr(20, 28), json + " ");
  EXPECT_EQ(U32At(file, 48), 8U);
  // The explicit length keeps the zero byte, at which a plain C string would end.
  EXPECT_EQ(file.substr(52, 4), std::string("BIN\0", 4));
  EXPECT_EQ(file.substr(56), bin + std::string(3, '\0'));
}

TEST(GlbContainer, NoBinaryDataNoBinChunk) {
  const GlbLayout layout = LayoutGlb(8, 0);
  EXPECT_EQ(layout.BinChunkLength, 0U);
  EXPECT_EQ(layout.FileLength, 28U);
  const std::string file = Written(GltfStream::Encoding::Raw, [&](GltfStream& out) {
    WriteGlbStart(out, layout);
    out.Put("{\"a\":1}");
    // Still called without binary data: the JSON gets its padding space, but no BIN header
    // follows.
    WriteGlbBinStart(out, layout);
    WriteGlbEnd(out);
  });
  EXPECT_EQ(file.size(), 28U);
  EXPECT_EQ(file.substr(20), "{\"a\":1} ");
}

TEST(GlbContainer, MoreThanFourGigabytesFailsAsTooLarge) {
  try {
    LayoutGlb(100, std::uint64_t{1} << 32);
    FAIL() << "no failure";
  } catch (const RunError& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::TooLarge);
  }
  // Just fits: 12 + 8 + 100 + 8 + (2^32 - 200) is 2^32 - 72, within the 32-bit length field.
  EXPECT_NO_THROW(LayoutGlb(100, (std::uint64_t{1} << 32) - 200));
}

}  // namespace
}  // namespace wakegen
