#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wakegen {

// glTF's numbers for the component types and buffer view targets the documents use.
inline constexpr std::uint32_t kUnsignedShort = 5123;
inline constexpr std::uint32_t kUnsignedInt = 5125;
inline constexpr std::uint32_t kFloat = 5126;
inline constexpr std::uint32_t kArrayBuffer = 34962;
inline constexpr std::uint32_t kElementArrayBuffer = 34963;

// The bytes of an inverse bind matrix (16 floats), and a quad's triangles: six indices of
// four bytes each.
inline constexpr std::uint64_t kMatrixBytes = 64;
inline constexpr std::uint64_t kIndicesPerQuad = 6;
inline constexpr std::uint64_t kIndexBytes = 4;

// Which values a vertex attribute holds, that is which code produces them.
enum class VertexValue { Position, Normal, TexCoord, Joints, Weights };

// A vertex attribute of the surface's meshes, with the bytes each vertex takes. Attributes next
// to each other in kVertexAttributes with the same Group share one buffer view, interleaved
// vertex by vertex; each group is a view of its own.
struct VertexAttribute {
  std::string_view Name;  // the primitive's attribute name
  VertexValue Value;
  std::uint32_t ComponentType;
  std::string_view Type;  // the accessor's type: VEC3, VEC4
  std::uint32_t Bytes;
  std::uint32_t Group;
  bool Bounded;  // the accessor carries min and max (the part's rest bounds)
};

// The attributes in the order of the binary data and of the accessors. A new attribute is a row
// here and a case in the code that puts each vertex's values (PutVertexValue in GltfBinary.cpp).
inline constexpr VertexAttribute kVertexAttributes[] = {
    {"POSITION", VertexValue::Position, kFloat, "VEC3", 12, 0, true},
    {"NORMAL", VertexValue::Normal, kFloat, "VEC3", 12, 0, false},
    {"TEXCOORD_0", VertexValue::TexCoord, kFloat, "VEC2", 8, 0, false},
    {"JOINTS_0", VertexValue::Joints, kUnsignedShort, "VEC4", 8, 1, false},
    {"WEIGHTS_0", VertexValue::Weights, kFloat, "VEC4", 16, 1, false},
};
inline constexpr std::size_t kAttributeCount = std::size(kVertexAttributes);
// The bytes of one vertex's attributes.
inline constexpr std::uint64_t kVertexBytes = [] {
  std::uint64_t bytes = 0;
  for (const VertexAttribute& attribute : kVertexAttributes) {
    bytes += attribute.Bytes;
  }
  return bytes;
}();

// The attributes' places in kVertexAttributes in the order of their names, the order in which a
// primitive lists them.
inline constexpr std::array<std::size_t, kAttributeCount> kAttributesByName = [] {
  std::array<std::size_t, kAttributeCount> order{};
  for (std::size_t k = 0; k < kAttributeCount; ++k) {
    order[k] = k;
  }
  std::sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
    return kVertexAttributes[a].Name < kVertexAttributes[b].Name;
  });
  return order;
}();

// What a buffer view holds, and so which code writes its bytes.
enum class ViewContent { Matrices, Vertices, Indices, KeyTimes, KeyRotations };

struct BufferView {
  ViewContent Content;
  std::uint32_t Part;   // the skin part whose matrices, vertices or indices the view holds
  std::uint32_t Group;  // Vertices: the group of attributes
  std::uint64_t Offset;
  std::uint64_t Length;
  std::uint32_t Stride;  // 0: the values are packed
  std::uint32_t Target;  // 0: none given
};

struct Accessor {
  std::uint32_t View;
  std::uint32_t ComponentType;
  std::uint64_t Offset;  // in the view
  std::uint64_t Count;
  std::string_view Type;
  std::uint32_t Bounds = 0;  // the values in Min and Max; 0: none written
  std::array<float, 3> Min{};
  std::array<float, 3> Max{};
};

// The accessor numbers of one skin part.
struct PartAccessors {
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::uint32_t Matrices = kNone;
  std::array<std::uint32_t, kAttributeCount> Attributes{};
  std::uint32_t Indices = kNone;  // kNone: no quad, the vertices are points
};

// The buffer of a glTF document as data: its views and accessors, each view placed after the
// one before in the order the binary data is written. Made once, before the first byte; the
// JSON, the binary data and the file's size are all read from it.
class BufferLayout {
 public:
  // A view of `length` bytes after the last; its number.
  std::uint32_t AddView(ViewContent content, std::uint32_t part, std::uint32_t group,
                        std::uint64_t length, std::uint32_t stride, std::uint32_t target) {
    views_.push_back({content, part, group, bytes_, length, stride, target});
    bytes_ += length;
    return static_cast<std::uint32_t>(views_.size() - 1);
  }
  // An accessor; its number.
  std::uint32_t AddAccessor(const Accessor& accessor) {
    accessors_.push_back(accessor);
    return static_cast<std::uint32_t>(accessors_.size() - 1);
  }

  const std::vector<BufferView>& Views() const { return views_; }
  const std::vector<Accessor>& Accessors() const { return accessors_; }
  // The buffer's length: the end of the last view.
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::vector<BufferView> views_;
  std::vector<Accessor> accessors_;
  std::uint64_t bytes_ = 0;
};

}  // namespace wakegen
