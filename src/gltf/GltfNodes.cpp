#include "gltf/GltfNodes.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "gltf/BonePlaces.h"
#include "gltf/GltfStream.h"
#include "gltf/GroundFrame.h"
#include "gltf/PiecesInOrder.h"
#include "output/CountingSink.h"
#include "output/Decimal.h"
#include "output/WorkerThread.h"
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

// Calls `visit` with each node the bone has as a child: a chain's bones follow each other, each
// the child of the one before; a spine bone's children are the chains hung under it, one after
// the other, then the next spine bone.
template <typename Visit>
void VisitChildren(const WakeScene& scene, std::size_t i, const SceneBone& bone,
                   const Visit& visit) {
  if (bone.Kind == BoneKind::Thread) {
    const Thread& thread = scene.Threads()[static_cast<std::size_t>(bone.Thread)];
    if (static_cast<std::size_t>(bone.Link) + 1 < thread.BoneCount()) {
      visit(i + 1);
    }
    return;
  }
  for (std::size_t c = i + 1; c < scene.BoneCount();) {
    const SceneBone child = scene.Bone(c);
    if (child.Parent != static_cast<std::int64_t>(i)) {
      break;
    }
    visit(c);
    if (child.Kind != BoneKind::Thread) {
      break;
    }
    c += scene.Threads()[static_cast<std::size_t>(child.Thread)].BoneCount();
  }
}

// A bone's node: its name, the translation along Y unless 0, the rest rotation where it has one,
// the children that `children(put)` puts.
template <typename Children>
void PutBoneNode(JsonWriter& json, std::string_view name, float translation,
                 const std::array<float, 4>* rotation, const Children& children) {
  json.BeginObject();
  json.Key("name");
  json.String(name);
  if (translation != 0) {
    json.Key("translation");
    PutFloats(json, {0, translation, 0});
  }
  if (rotation != nullptr) {
    json.Key("rotation");
    PutFloats(json, {(*rotation)[0], (*rotation)[1], (*rotation)[2], (*rotation)[3]});
  }
  bool any = false;
  children([&](std::size_t child) {
    if (!any) {
      json.Key("children");
      json.BeginArray();
      any = true;
    }
    json.Number(child);
  });
  if (any) {
    json.EndArray();
  }
  json.EndObject();
}

std::array<float, 4> RestRotation(const SceneBone& bone) {
  return {static_cast<float>(bone.Rest.X), static_cast<float>(bone.Rest.Y),
          static_cast<float>(bone.Rest.Z), static_cast<float>(bone.Rest.W)};
}

// The nodes of bones `first` .. `end` - 1, inside the nodes' list.
void PutBoneNodeRange(GltfStream& out, const WakeScene& scene, const BonePlaces& places,
                      std::size_t first, std::size_t end) {
  JsonWriter json(out, Lines::Each, first != 0);
  BoneWalk walk = places.WalkTo(first);
  for (std::size_t i = first; i < end; ++i) {
    const SceneBone bone = scene.Bone(i);
    const std::array<float, 4> rotation = RestRotation(bone);
    PutBoneNode(json, JointName(bone.Kind, bone.Number).View(), walk.Enter(i, bone).TranslationY,
                bone.RestTurn != Turn::None ? &rotation : nullptr,
                [&](const auto& put) { VisitChildren(scene, i, bone, put); });
  }
}

// Pieces a run of the measuring takes at the least: fewer are not worth a thread.
constexpr std::size_t kLeastMeasuredPieces = 64;

// The bytes PutBoneNode puts around the texts a node holds, measured from it once: a node after
// another with an empty name and nothing else, and what a translation, a rotation and a list of
// children add to it besides their numbers' texts (and the commas between the children).
struct NodeShape {
  std::uint64_t Node = 0;
  std::uint64_t FirstNodeLess = 0;  // the first node of the list has no separator before it
  std::uint64_t Translation = 0;
  std::uint64_t Rotation = 0;
  std::uint64_t Children = 0;

  NodeShape() {
    const auto measure = [](bool entriesBefore, float translation,
                            const std::array<float, 4>* rotation, bool child) {
      return Measured([&](GltfStream& out) {
        JsonWriter json(out, Lines::Each, entriesBefore);
        PutBoneNode(json, "", translation, rotation, [&](const auto& put) {
          if (child) {
            put(0);
          }
        });
      });
    };
    const std::array<float, 4> zeros{};
    Node = measure(true, 0, nullptr, false);
    FirstNodeLess = Node - measure(false, 0, nullptr, false);
    // A translation of 1, a rotation of four 0s and a child 0: each number's text one byte.
    Translation = measure(true, 1, nullptr, false) - Node - 1;
    Rotation = measure(true, 0, &zeros, false) - Node - 4;
    Children = measure(true, 0, nullptr, true) - Node - 1;
  }
};

// The bytes of the nodes of bones `first` .. `end` - 1 as PutBoneNodeRange puts them, added up
// from their texts' lengths without putting them; the floats' texts from `out`.
std::uint64_t BoneNodeRangeBytes(GltfStream& out, const WakeScene& scene, const BonePlaces& places,
                                 const NodeShape& shape, std::size_t first, std::size_t end) {
  std::uint64_t bytes = first == 0 && end > 0 ? 0 - shape.FirstNodeLess : 0;
  std::array<char, 24> room;
  BoneWalk walk = places.WalkTo(first);
  for (std::size_t i = first; i < end; ++i) {
    const SceneBone bone = scene.Bone(i);
    bytes += shape.Node + JointName(bone.Kind, bone.Number).View().size();
    const float translation = walk.Enter(i, bone).TranslationY;
    if (translation != 0) {
      bytes += shape.Translation + out.NumberText(translation, room).size();
    }
    if (bone.RestTurn != Turn::None) {
      bytes += shape.Rotation;
      for (const float value : RestRotation(bone)) {
        bytes += out.NumberText(value, room).size();
      }
    }
    std::uint64_t children = 0;
    VisitChildren(scene, i, bone, [&](std::size_t child) {
      children +=
          static_cast<std::uint64_t>(decimal::DigitCount(static_cast<std::uint32_t>(child))) + 1;
    });
    if (children != 0) {
      // Each child's digits and the comma after it, but for the last.
      bytes += shape.Children + children - 1;
    }
  }
  return bytes;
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
                               std::size_t threads) {
  const NodeShape shape;
  const std::size_t bones = scene.BoneCount();
  const std::size_t piece = places.Piece();
  const std::size_t pieces = (bones + piece - 1) / piece;
  const std::size_t runCount =
      std::max<std::size_t>(1, std::min(threads, pieces / kLeastMeasuredPieces));
  const std::size_t runPieces = (pieces + runCount - 1) / runCount;
  std::vector<std::uint64_t> bytes(runCount, 0);
  // A piece at a time, each walked from its mark, as the nodes are written: one walk down a
  // long chain would keep every bone of it on its path.
  RunBeside(runCount, [&](std::size_t run) {
    CountingSink counter;
    GltfStream texts(counter);  // for its floats' texts alone
    for (std::size_t p = run * runPieces; p < std::min(pieces, (run + 1) * runPieces); ++p) {
      bytes[run] += BoneNodeRangeBytes(texts, scene, places, shape, p * piece,
                                       std::min(bones, (p + 1) * piece));
    }
  });
  std::uint64_t total = 0;
  for (const std::uint64_t run : bytes) {
    total += run;
  }
  return total;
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
