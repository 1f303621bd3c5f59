#pragma once

#include <cstdint>
#include <vector>

#include "gltf/BonePlaces.h"
#include "gltf/GltfPlan.h"
#include "gltf/SkinParts.h"
#include "scene/WakeScene.h"

namespace wakegen {

class TextStream;

// The wake as a glTF 2.0 document: a node per bone of the figure (the document's names, rest
// translations and rotations) under the root node "wake", which lays the rig on the ground
// plane; the surface as the skinned mesh "object01" (split into several skins and meshes where
// one skin would need too many joints) with normals, texture coordinates and the material
// "wake"; and the animation "WaveIHope" ("WaveIHope-loop" for a loop) with a rotation channel
// per keyed bone, lasting the frame count.
//
// Everything is planned first (GltfPlan) and the JSON measured, so that every length is known
// before the first byte; then the JSON (GltfJson) and the binary data (GltfBinary) are written
// front to back in one pass without being held in memory.
class GltfDocument {
 public:
  GltfDocument(const WakeScene& scene, const GltfSettings& settings);

  // The bytes of the whole file.
  std::uint64_t FileBytes() const { return fileBytes_; }
  // Writes the whole document to `out`; the caller closes it.
  void Write(TextStream& out) const;

  const GltfPlan& Plan() const { return plan_; }
  const std::vector<SkinPart>& Parts() const { return plan_.Parts; }

 private:
  GltfSource Source() const { return {scene_, plan_, places_}; }

  const WakeScene& scene_;
  BonePlaces places_;
  GltfPlan plan_;
  std::uint64_t jsonBytes_ = 0;
  std::uint64_t fileBytes_ = 0;
};

}  // namespace wakegen
