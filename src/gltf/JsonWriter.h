#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "gltf/GltfStream.h"

namespace wakegen {

// JSON text into a GltfStream, keeping the separators: each member and item is put with the
// comma (and, in a container whose entries stand on lines of their own, the line break) it
// needs, so that no caller places one. Containers nest up to kDepth deep. The text is gathered
// and put an entry of a list at a time (the documents' long lists are made of short entries):
// nothing is left gathered once an entry of a container laid out on lines, or the outermost
// value, is closed, nor when such a container is opened, so that other writers may put into
// the stream there (the pieces of a long list made beside). Its steps are inlined: they run for
// every number of the longest lists.
class JsonWriter {
 public:
  // How a container's entries are laid out: one after the other, or each on a line of its own.
  enum class Lines { Inline, Each };

  explicit JsonWriter(GltfStream& out) : out_(out) {}
  // A writer that goes on inside a container whose start another writer put (a piece of a long
  // list made beside the rest): `entriesBefore` says whether an entry came before this one.
  JsonWriter(GltfStream& out, Lines lines, bool entriesBefore) : out_(out) {
    levels_[0] = {lines, entriesBefore};
  }

  [[gnu::always_inline]] void BeginObject(Lines lines = Lines::Inline) { Begin('{', lines); }
  [[gnu::always_inline]] void EndObject() { End('}'); }
  [[gnu::always_inline]] void BeginArray(Lines lines = Lines::Inline) { Begin('[', lines); }
  [[gnu::always_inline]] void EndArray() { End(']'); }

  // The next member's name: its value follows. `lines` overrides the object's layout for it.
  [[gnu::always_inline]] void Key(std::string_view name) { Key(name, levels_[depth_].Layout); }
  [[gnu::always_inline]] void Key(std::string_view name, Lines lines) {
    Separate(lines);
    Quoted(name);
    Add(':');
    afterKey_ = true;
  }

  template <std::integral Integer>
  [[gnu::always_inline]] void Number(Integer number) {
    Value();
    Room(kNumberRoom);
    gathered_ = static_cast<std::size_t>(
        std::to_chars(bytes_.data() + gathered_, bytes_.data() + bytes_.size(), number).ptr -
        bytes_.data());
    Closed();
  }
  [[gnu::always_inline]] void Number(float number) {
    Value();
    std::array<char, 24> room;
    const std::string_view text = out_.NumberText(number, room);
    Room(text.size());
    std::memcpy(bytes_.data() + gathered_, text.data(), text.size());
    gathered_ += text.size();
    Closed();
  }
  [[gnu::always_inline]] void String(std::string_view value) {
    Value();
    Quoted(value);
    Closed();
  }
  // A value whose JSON text is given whole (a constant object, say).
  void Json(std::string_view json) {
    Value();
    PutGathered();
    out_.Put(json);
  }
  // Text put as it is, with no separator: the start of a value that the caller finishes
  // elsewhere (the .gltf's data URI, whose base64 text follows the JSON's end).
  void Unseparated(std::string_view text) {
    PutGathered();
    out_.Put(text);
  }

  // Entries of the innermost open container were put (or measured) by other writers, pieces
  // of it made beside: the next one needs a separator.
  void EntriesPutBeside() { levels_[depth_].Entries = true; }

 private:
  static constexpr std::size_t kDepth = 8;
  static constexpr std::size_t kNumberRoom = 24;
  struct Level {
    Lines Layout = Lines::Inline;
    bool Entries = false;
  };

  // Makes room for `bytes` more in the gathered bytes.
  [[gnu::always_inline]] void Room(std::size_t bytes) {
    if (gathered_ + bytes > bytes_.size()) {
      PutGathered();
    }
  }
  [[gnu::always_inline]] void Add(char c) {
    Room(1);
    bytes_[gathered_++] = c;
  }
  [[gnu::always_inline]] void Quoted(std::string_view text) {
    Add('"');
    if (text.size() + 1 <= bytes_.size()) {
      Room(text.size() + 1);
      std::memcpy(bytes_.data() + gathered_, text.data(), text.size());
      gathered_ += text.size();
    } else {
      PutGathered();
      out_.Put(text);
    }
    Add('"');
  }
  [[gnu::noinline]] void PutGathered() {
    out_.PutGathered(bytes_, gathered_);
    gathered_ = 0;
  }
  // Before a value: its separator, unless it is a member's value.
  [[gnu::always_inline]] void Value() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    Separate(levels_[depth_].Layout);
  }
  [[gnu::always_inline]] void Separate(Lines lines) {
    Level& level = levels_[depth_];
    if (level.Entries) {
      Add(',');
    }
    if (lines == Lines::Each) {
      Add('\n');
    }
    level.Entries = true;
  }
  [[gnu::always_inline]] void Begin(char bracket, Lines lines) {
    if (depth_ + 1 == kDepth) {
      throw std::logic_error("JSON nested deeper than the writer keeps");
    }
    Value();
    Add(bracket);
    if (lines == Lines::Each) {
      PutGathered();
    }
    levels_[++depth_] = {lines, false};
  }
  [[gnu::always_inline]] void End(char bracket) {
    --depth_;
    Add(bracket);
    Closed();
  }
  // After a value: an entry of a container laid out on lines, or the outermost value, is put.
  [[gnu::always_inline]] void Closed() {
    if (depth_ == 0 || levels_[depth_].Layout == Lines::Each) {
      PutGathered();
    }
  }

  GltfStream& out_;
  std::array<char, 256> bytes_;  // gathered, not yet put: only the first gathered_ are written
  std::size_t gathered_ = 0;
  std::array<Level, kDepth> levels_{};
  std::size_t depth_ = 0;
  bool afterKey_ = false;
};

}  // namespace wakegen
