#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gltf/AnimationKeys.h"
#include "gltf/BufferLayout.h"
#include "gltf/SkinParts.h"
#include "output/DocumentFormat.h"
#include "scene/WakeScene.h"

namespace wakegen {

// How a glTF document is written.
struct GltfSettings {
  DocumentFormat Format = DocumentFormat::Glb;  // Glb or Gltf
  std::int32_t FramesPerSecond = kDefaultFramesPerSecond;
  std::uint32_t JointLimit = 65536;  // joints a skin may hold: JOINTS_0 numbers them in 16 bits
  std::size_t WorkerThreads = 6;     // threads making pieces of the document beside the writing one
  // The wake as the rig holds it (spine along +Y, ripples along Z) instead of lying on the
  // ground plane of a Y-up scene (spine along -Z, ripples along +Y).
  bool Upright = false;
};

// What a glTF document of a wake holds, decided before its first byte: a plain value, read by
// the writer of each part of the document and by the summary alike.
struct GltfPlan {
  GltfSettings Settings;
  std::vector<std::uint32_t> Roots;  // bones without a parent
  // The rest heights of the surface's rows: the range the texture spans along the spine.
  double LowestRow = 0;
  double HighestRow = 0;
  std::vector<SkinPart> Parts;  // the skinned meshes, one skin each
  SharedKeys Keys;
  // The buffer: per part its joints' inverse bind matrices, its vertices' attributes and its
  // triangles; then every shared list of key times, then every shared list of rotations.
  BufferLayout Layout;
  std::vector<PartAccessors> Accessors;  // per part
  std::uint32_t FirstKeyTimes = 0;       // the accessor of Keys.InputBones' first bone
  std::uint32_t FirstKeyRotations = 0;   // the accessor of Keys.OutputBones' first bone
  std::uint64_t ChannelBytes = 0;        // the channels' JSON, measured while the skins are split
};

class BonePlaces;

// What the writer of each part of a document reads: the wake, the plan, where the bones lie.
struct GltfSource {
  const WakeScene& Scene;
  const GltfPlan& Plan;
  const BonePlaces& Places;
};

// The plan of the document of `scene`. Given more than one worker thread, the skins are split on
// a thread of its own while the keys are shared (the split takes `settings.WorkerThreads` - 1
// more to find the rows' bones); given one, everything is planned in the caller's thread.
GltfPlan PlanGltf(const WakeScene& scene, const GltfSettings& settings);

// What the document of a wake holds at the least, known from its numbers before it is built: the
// bones of its scene (each a node), the surface's vertices and quads.
struct GltfCounts {
  std::uint64_t Nodes = 0;
  std::uint64_t Parents = 0;  // nodes with children
  std::uint64_t Vertices = 0;
  std::uint64_t Quads = 0;
};

// Fails the run as too large, before any work, where a .glb of `counts` would pass the
// format's 4 GB with nothing but each node's name and children, each vertex's attributes and
// each quad's triangles (the rest of the document only adds to it).
void CheckGlbCanHold(const GltfCounts& counts);

}  // namespace wakegen
