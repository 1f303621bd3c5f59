/*
 * Checks the exact text a JsonWriter puts into a GltfStream: where commas, line breaks and colons
 * go. Each table row pairs a lambda of writer calls with the text it must give, and Written runs
 * the lambda on a new writer over an empty string. A separate test splits one list among several
 * writers that append to the same string and compares the result with the list from a single
 * writer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gltf/GltfStream.h"
#include "gltf/JsonWriter.h"

namespace wakegen {
namespace {

using Lines = JsonWriter::Lines;

// What `write` puts through a writer that starts at the top of a document.
std::string Written(const std::function<void(JsonWriter&)>& write) {
  std::string text;
  GltfStream out(text);
  JsonWriter json(out);
  write(json);
  // The text is read only after Finish, the last call on the stream.
  out.Finish();
  return text;
}

struct ShapeCase {
  const char* Name;
  std::function<void(JsonWriter&)> Write;
  const char* Text;
};

class JsonWriterShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(JsonWriterShapeTest, SeparatorsFollowTheState) {
  EXPECT_EQ(Written(GetParam().Write), GetParam().Text);
}

const ShapeCase kShapes[] = {
    {"EmptyObjectAndArray",
     [](JsonWriter& json) {
       json.BeginArray();
       json.BeginObject();
       json.EndObject();
       json.BeginArray();
       json.EndArray();
       json.EndArray();
     },
     "[{},[]]"},
    {"MembersOneAfterTheOther",
     [](JsonWriter& json) {
       json.BeginObject();
       json.Key("a");
       json.Number(1);
       json.Key("b");
       json.String("x");
       json.Key("c");
       json.Number(0.5F);
       json.EndObject();
     },
     R"({"a":1,"b":"x","c":0.5})"},
    {"NestingKeepsEachLevelsState",
     [](JsonWriter& json) {
       json.BeginObject();
       json.Key("outer");
       json.BeginArray();
       json.Number(1);
       json.BeginObject();
       json.Key("inner");
       json.Number(2);
       json.EndObject();
       // The array's own state must survive the object inside it: 3 follows an entry, so it takes
       // a comma, although the inner object had started afresh with none.
       json.Number(3);
       json.EndArray();
       json.Key("after");
       json.Number(4);
       json.EndObject();
     },
     R"({"outer":[1,{"inner":2},3],"after":4})"},
    {"EntriesEachOnALine",
     [](JsonWriter& json) {
       // With Lines::Each the break comes before each entry, the first included, and none comes
       // before the closing bracket.
       json.BeginArray(Lines::Each);
       json.Number(1);
       json.Number(2);
       json.EndArray();
     },
     "[\n1,\n2]"},
    {"OneEntryOnALine",
     [](JsonWriter& json) {
       json.BeginArray(Lines::Each);
       json.BeginObject();
       json.EndObject();
       json.EndArray();
     },
     "[\n{}]"},
    {"AMemberOnALineOfItsOwn",
     [](JsonWriter& json) {
       json.BeginObject();
       json.Key("first");
       json.Number(1);
       json.Key("beside");
       json.Number(2);
       // The line choice holds for this one member: the comma stays on the line above and the
       // break follows it.
       json.Key("below", Lines::Each);
       json.Number(3);
       json.EndObject();
     },
     "{\"first\":1,\"beside\":2,\n\"below\":3}"},
    {"FirstMemberOnALineStillGetsItsBreak",
     [](JsonWriter& json) {
       json.BeginObject();
       json.Key("below", Lines::Each);
       json.Number(1);
       json.EndObject();
     },
     "{\n\"below\":1}"},
    {"EntriesPutBesideNeedASeparator",
     [](JsonWriter& json) {
       json.BeginArray(Lines::Each);
       // Tells the writer that the array already has entries it did not put itself, so 9 takes a
       // comma although nothing stands after the bracket here.
       json.EntriesPutBeside();
       json.Number(9);
       json.EndArray();
     },
     "[,\n9]"},
    {"LongNameAndValue",
     [](JsonWriter& json) {
       json.BeginObject();
       json.Key("k");
       json.Number(1);
       json.Key(std::string(70, 'n'));
       json.String(std::string(80, 'v'));
       json.EndObject();
     },
     "{\"k\":1,\"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\":"
     "\"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv\"}"},
    {"JsonTextIsAValue",
     [](JsonWriter& json) {
       json.BeginArray();
       json.Number(1);
       // The text goes in unquoted and unescaped, but counts as an entry and so gets its comma.
       json.Json(R"({"k":[0]})");
       json.EndArray();
     },
     R"([1,{"k":[0]}])"},
    {"UnseparatedTextTakesNoComma",
     [](JsonWriter& json) {
       json.BeginObject();
       json.Key("uri");
       // The opening quote is part of the raw text, and both the string and the object are left
       // open.
       json.Unseparated("\"data:");
     },
     R"({"uri":"data:)"},
};
INSTANTIATE_TEST_SUITE_P(Table, JsonWriterShapeTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<ShapeCase>& row) {
                           // GoogleTest needs these names to be unique and made of letters and
                           // digits.
                           return std::string(row.param.Name);
                         });

// A list made in pieces, each by a writer of its own that goes on inside the list: the pieces
// put one after the other are the list one writer would have put.
TEST(JsonWriter, PiecesOfAListJoinAsOneList) {
  // The end is exclusive, so equal bounds put nothing.
  const auto entries = [](JsonWriter& json, int first, int end) {
    for (int k = first; k < end; ++k) {
      json.BeginObject();
      json.Key("k");
      json.Number(k);
      json.EndObject();
    }
  };
  const std::string whole = Written([&](JsonWriter& json) {
    json.BeginArray(Lines::Each);
    entries(json, 0, 5);
    json.EndArray();
  });
  // Splits at 0 and 5 leave one piece empty, which must add neither a comma nor a break.
  for (const int split : {0, 1, 4, 5}) {
    std::string pieces = "[";
    for (const auto& [first, end] : {std::pair{0, split}, std::pair{split, 5}}) {
      GltfStream out(pieces);
      // The last argument says whether entries stand before this piece. Split at 1, the second
      // writer gets true and opens with a comma and a break; split at 0, it gets false, since the
      // first piece put nothing.
      JsonWriter json(out, Lines::Each, first != 0 && split != 0);
      entries(json, first, end);
      out.Finish();
    }
    pieces += "]";
    EXPECT_EQ(pieces, whole) << "split at " << split;
  }
}

}  // namespace
}  // namespace wakegen
