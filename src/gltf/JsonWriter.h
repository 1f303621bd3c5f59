#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>

#include "gltf/GltfStream.h"

namespace wakegen {

// JSON text into a GltfStream, keeping the separators: each member and item is put with the
// comma (and, in a container whose entries stand on lines of their own, the line break) it
// needs, so that no caller places one. Containers nest up to kDepth deep.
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

  void BeginObject(Lines lines = Lines::Inline) { Begin("{", lines); }
  void EndObject() { End("}"); }
  void BeginArray(Lines lines = Lines::Inline) { Begin("[", lines); }
  void EndArray() { End("]"); }

  // The next member's name: its value follows. `lines` overrides the object's layout for it.
  void Key(std::string_view name) { Key(name, levels_[depth_].Layout); }
  void Key(std::string_view name, Lines lines) {
    Separate(lines);
    out_.Put("\"");
    out_.Put(name);
    out_.Put("\":");
    afterKey_ = true;
  }

  template <std::integral Integer>
  void Number(Integer number) {
    Value();
    out_.PutNumber(number);
  }
  void Number(float number) {
    Value();
    out_.PutNumber(number);
  }
  void String(std::string_view text) {
    Value();
    out_.Put("\"");
    out_.Put(text);
    out_.Put("\"");
  }
  // A value whose JSON text is given whole (a constant object, say).
  void Text(std::string_view json) {
    Value();
    out_.Put(json);
  }
  // Text put as it is, with no separator: the start of a value that the caller finishes
  // elsewhere (the .gltf's data URI, whose base64 text follows the JSON's end).
  void Unseparated(std::string_view text) { out_.Put(text); }

  // Entries of the innermost open container were put (or measured) by other writers, pieces
  // of it made beside: the next one needs a separator.
  void EntriesPutBeside() { levels_[depth_].Entries = true; }

 private:
  static constexpr std::size_t kDepth = 8;
  struct Level {
    Lines Layout = Lines::Inline;
    bool Entries = false;
  };

  // Before a value: its separator, unless it is a member's value.
  void Value() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    Separate(levels_[depth_].Layout);
  }
  void Separate(Lines lines) {
    Level& level = levels_[depth_];
    if (lines == Lines::Each) {
      out_.Put(level.Entries ? ",\n" : "\n");
    } else if (level.Entries) {
      out_.Put(",");
    }
    level.Entries = true;
  }
  template <std::size_t N>
  void Begin(const char (&bracket)[N], Lines lines) {
    Value();
    out_.Put(bracket);
    levels_.at(++depth_) = {lines, false};
  }
  template <std::size_t N>
  void End(const char (&bracket)[N]) {
    --depth_;
    out_.Put(bracket);
  }

  GltfStream& out_;
  std::array<Level, kDepth> levels_{};
  std::size_t depth_ = 0;
  bool afterKey_ = false;
};

}  // namespace wakegen
