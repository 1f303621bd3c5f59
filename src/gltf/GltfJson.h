#pragma once

#include <cstddef>
#include <cstdint>

#include "gltf/GltfPlan.h"

namespace wakegen {

class GltfStream;

// Whether the JSON is written whole or measured without its two long lists, the bone nodes
// and the channels, which are measured beside (MeasureBoneNodes, MeasureChannels).
enum class JsonPass { Measure, Write };

// The document's JSON, part by part: the asset and the scene, the nodes, the skins, meshes and
// material, the animation, the accessors, the buffer views and the buffer. A .gltf's JSON
// stops inside the buffer's data URI, whose base64 text and end follow the binary data.
void WriteJson(GltfStream& out, const GltfSource& source, JsonPass pass);

// The bytes of the channels' JSON (the animation's longest list), measured by writing them into
// a counter.
std::uint64_t MeasureChannels(const SharedKeys& keys, std::size_t bones, std::size_t workerThreads);
// The bytes of the whole JSON, measured by writing it into a counter, given the bone nodes'
// (the channels' the plan holds).
std::uint64_t MeasureJson(const GltfSource& source, std::uint64_t boneNodeBytes);

}  // namespace wakegen
