#pragma once

#include <cstdint>
#include <vector>

#include "generator/DocumentFormat.h"
#include "generator/SkinParts.h"
#include "scene/WakeScene.h"

namespace wakegen {

class GltfOutput;
class TextStream;

// How a glTF document is written.
struct GltfSettings {
  DocumentFormat Format = DocumentFormat::Glb;  // Glb or Gltf
  std::int32_t FramesPerSecond = kDefaultFramesPerSecond;
  std::uint32_t JointLimit = 65536;  // joints a skin may hold: JOINTS_0 numbers them in 16 bits
};

// The wake as a glTF 2.0 document: a node per bone of the figure (the document's names, rest
// translations and rotations), the surface as the skinned mesh "object01" (split into several
// skins and meshes where one skin would need too many joints), and the animation "WaveIHope"
// with a rotation channel per keyed bone.
//
// Everything is planned first, so that every length is known before the first byte; then the
// JSON and the binary data are written front to back in one pass without being held in memory.
class GltfDocument {
 public:
  GltfDocument(const WakeScene& scene, const GltfSettings& settings);

  // The bytes of the whole file.
  std::uint64_t FileBytes() const { return fileBytes_; }
  // Writes the whole document to `out`; the caller closes it.
  void Write(TextStream& out) const;

  const std::vector<SkinPart>& Parts() const { return parts_; }

 private:
  // Byte lengths of the buffer views, in the order the binary data holds them.
  struct PartSizes {
    std::uint64_t Matrices, Positions, Skin, Indices;
  };
  PartSizes SizesOf(const SkinPart& part) const;
  bool Keyed(std::size_t bone) const { return keyCounts_[bone] != 0; }

  void WriteJson(GltfOutput& out) const;
  void WriteNodes(GltfOutput& out) const;
  void PutChildren(GltfOutput& out, std::size_t i, const SceneBone& bone) const;
  void WriteSkinsAndMeshes(GltfOutput& out) const;
  void WriteAnimation(GltfOutput& out) const;
  void WriteAccessors(GltfOutput& out) const;
  void WriteBufferViews(GltfOutput& out) const;
  void WriteBinary(GltfOutput& out) const;
  void WriteMatrices(GltfOutput& out, const SkinPart& part) const;
  void WriteVertices(GltfOutput& out, const SkinPart& part) const;
  void WriteKeys(GltfOutput& out) const;

  const WakeScene& scene_;
  WakeSurface surface_;
  GltfSettings settings_;
  std::vector<SkinPart> parts_;
  std::vector<std::uint32_t> roots_;     // bones without a parent
  std::vector<std::uint8_t> keyCounts_;  // keys of each bone's channel; 0: no channel
  std::uint64_t channels_ = 0;
  std::uint64_t keys_ = 0;
  std::uint64_t binBytes_ = 0;
  std::uint64_t jsonBytes_ = 0;
  std::uint64_t fileBytes_ = 0;
};

}  // namespace wakegen
