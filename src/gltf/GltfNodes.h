#pragma once

#include <cstddef>
#include <cstdint>

#include "gltf/GltfJson.h"
#include "gltf/GltfPlan.h"
#include "gltf/JsonWriter.h"

namespace wakegen {

class BonePlaces;
class GltfStream;

// The document's nodes: a node per bone (made in pieces beside each other), the meshes' nodes,
// and last the root node "wake" holding the root bones, which lays the rig in its frame.
void WriteNodes(GltfStream& out, JsonWriter& json, const GltfSource& source, JsonPass pass);

// The bytes of the bone nodes' JSON, added up from the lengths of their texts, in runs of the
// bones on up to `threads` threads (the caller's one of them).
std::uint64_t MeasureBoneNodes(const WakeScene& scene, const BonePlaces& places,
                               std::size_t threads = 1);

// The fewest bytes the nodes of `bones` bones, `parents` of them with children, can take: each
// with a name of the fewest digits that many different bone numbers can have, each parent's
// children a list of one, and nothing else.
std::uint64_t LeastBoneNodeBytes(std::uint64_t bones, std::uint64_t parents);

}  // namespace wakegen
