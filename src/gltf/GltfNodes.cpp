#include "gltf/GltfNodes.h"

#include <algorithm>
#include <initializer_list>

#include "gltf/BonePlaces.h"
#include "gltf/GltfStream.h"
#include "gltf/GroundFrame.h"
#include "gltf/PiecesInOrder.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

using Lines = JsonWriter::Lines;

void PutFloats(JsonWriter& json, std::initializer_list<float> values) {
  json.BeginArray();
  for (const float value : values) {
    json.Number(value);
  }
  json.EndArray();
}

// The nodes the bone has as children: a chain's bones follow each other, each the child of the
// one before; a spine bone's children are the chains hung under it, one after the other, then
// the next spine bone.
void PutChildren(JsonWriter& json, const WakeScene& scene, std::size_t i, const SceneBone& bone) {
  bool any = false;
  const auto put = [&](std::size_t child) {
    if (!any) {
      json.Key("children");
      json.BeginArray();
      any = true;
    }
    json.Number(child);
  };
  if (bone.Kind == BoneKind::Thread) {
    const Thread& thread = scene.Threads()[static_cast<std::size_t>(bone.Thread)];
    if (static_cast<std::size_t>(bone.Link) + 1 < thread.BoneCount()) {
      put(i + 1);
    }
  } else {
    for (std::size_t c = i + 1; c < scene.BoneCount();) {
      const SceneBone child = scene.Bone(c);
      if (child.Parent != static_cast<std::int64_t>(i)) {
        break;
      }
      put(c);
      if (child.Kind != BoneKind::Thread) {
        break;
      }
      c += scene.Threads()[static_cast<std::size_t>(child.Thread)].BoneCount();
    }
  }
  if (any) {
    json.EndArray();
  }
}

// The nodes of bones `first` .. `end` - 1, inside the nodes' list.
void PutBoneNodeRange(GltfStream& out, const WakeScene& scene, const BonePlaces& places,
                      std::size_t first, std::size_t end) {
  JsonWriter json(out, Lines::Each, first != 0);
  BoneWalk walk = places.WalkTo(first);
  for (std::size_t i = first; i < end; ++i) {
    const SceneBone bone = scene.Bone(i);
    json.BeginObject();
    json.Key("name");
    json.String(JointName(bone.Kind, bone.Number).View());
    const float translation = walk.Enter(i, bone).TranslationY;
    if (translation != 0) {
      json.Key("translation");
      PutFloats(json, {0, translation, 0});
    }
    if (bone.RestTurn != Turn::None) {
      json.Key("rotation");
      PutFloats(json, {static_cast<float>(bone.Rest.X), static_cast<float>(bone.Rest.Y),
                       static_cast<float>(bone.Rest.Z), static_cast<float>(bone.Rest.W)});
    }
    PutChildren(json, scene, i, bone);
    json.EndObject();
  }
}

// The bone nodes, the first entries of the nodes' list, made in pieces beside each other.
void PutBoneNodes(GltfStream& out, const WakeScene& scene, const BonePlaces& places,
                  std::size_t workerThreads) {
  const std::size_t bones = scene.BoneCount();
  const std::size_t piece = places.Piece();
  PutInOrder(out, workerThreads, (bones + piece - 1) / piece, [&](std::size_t p, GltfStream& to) {
    PutBoneNodeRange(to, scene, places, p * piece, std::min(bones, (p + 1) * piece));
  });
}

}  // namespace

// The bones' nodes, then the meshes', then the root node "wake" holding the root bones.
void WriteNodes(GltfStream& out, JsonWriter& json, const GltfSource& source, JsonPass pass) {
  json.Key("nodes", Lines::Each);
  json.BeginArray(Lines::Each);
  if (pass == JsonPass::Write) {
    PutBoneNodes(out, source.Scene, source.Places, source.Plan.Settings.WorkerThreads);
  }
  json.EntriesPutBeside();
  for (std::size_t p = 0; p < source.Plan.Parts.size(); ++p) {
    json.BeginObject();
    json.Key("name");
    json.String("object01");
    json.Key("mesh");
    json.Number(p);
    json.Key("skin");
    json.Number(p);
    json.EndObject();
  }
  json.BeginObject();
  json.Key("name");
  json.String("wake");
  const GroundFrame frame(source.Plan.Settings.Upright);
  if (frame.NeedsMatrix()) {
    json.Key("matrix");
    json.BeginArray();
    for (const int value : frame.Matrix()) {
      json.Number(value);
    }
    json.EndArray();
  }
  json.Key("children");
  json.BeginArray();
  for (const std::uint32_t root : source.Plan.Roots) {
    json.Number(root);
  }
  json.EndArray();
  json.EndObject();
  json.EndArray();
}

std::uint64_t MeasureBoneNodes(const WakeScene& scene, const BonePlaces& places,
                               std::size_t workerThreads) {
  return Measured([&](GltfStream& out) { PutBoneNodes(out, scene, places, workerThreads); });
}

std::uint64_t LeastBoneNodeBytes(std::uint64_t bones, std::uint64_t parents) {
  // A node of a thread bone (the shorter name) after another node, less its number's digit.
  const std::uint64_t node = Measured([](GltfStream& out) {
                               JsonWriter json(out, Lines::Each, true);
                               json.BeginObject();
                               json.Key("name");
                               json.String(JointName(BoneKind::Thread, 0).View());
                               json.EndObject();
                             }) -
                             1;
  // A parent's list of children, of one child of one digit.
  const std::uint64_t children = Measured([](GltfStream& out) {
    JsonWriter json(out, Lines::Inline, true);
    json.Key("children");
    json.BeginArray();
    json.Number(0);
    json.EndArray();
  });
  // The digits of 0 .. bones - 1: the fewest that `bones` different numbers have.
  std::uint64_t digits = 0;
  std::uint64_t width = 1;
  for (std::uint64_t low = 0, high = 10; low < bones; low = high, high *= 10, ++width) {
    digits += (std::min(bones, high) - low) * width;
  }
  return bones * node + digits + parents * children;
}

}  // namespace wakegen
