#include "gltf/GltfJson.h"

#include <algorithm>
#include <array>

#include "gltf/BonePlaces.h"
#include "gltf/GlbContainer.h"
#include "gltf/GltfStream.h"
#include "gltf/GroundFrame.h"
#include "gltf/JsonWriter.h"
#include "gltf/PiecesInOrder.h"
#include "output/CountingSink.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

using Lines = JsonWriter::Lines;

// The bytes `write` puts, counted and dropped.
template <typename Write>
std::uint64_t Measured(const Write& write) {
  CountingSink counter;
  GltfStream out(counter);
  write(out);
  out.Finish();
  return counter.Bytes();
}

// The surface's material: water seen from either side, not metal, rough enough to show the
// ripples' light.
constexpr char kWakeMaterial[] =
    "{\"name\":\"wake\",\"doubleSided\":true,\"pbrMetallicRoughness\":{\"baseColorFactor\":"
    "[0.05,0.32,0.45,1],\"metallicFactor\":0,\"roughnessFactor\":0.35}}";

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

// The channels of bones `first` .. `end` - 1, inside the channels' list.
void PutChannelRange(GltfStream& out, const SharedKeys& keys, std::size_t first, std::size_t end) {
  JsonWriter json(out, Lines::Each, first > keys.FirstKeyedBone);
  for (std::size_t bone = first; bone < end; ++bone) {
    if (!keys.Keyed(bone)) {
      continue;
    }
    json.BeginObject();
    json.Key("sampler");
    json.Number(keys.SamplerOf[bone]);
    json.Key("target");
    json.BeginObject();
    json.Key("node");
    json.Number(bone);
    json.Key("path");
    json.String("rotation");
    json.EndObject();
    json.EndObject();
  }
}

void PutChannels(GltfStream& out, const GltfSource& source) {
  const std::size_t bones = source.Scene.BoneCount();
  const std::size_t piece = source.Places.Piece();
  PutInOrder(out, source.Plan.Settings.WorkerThreads, (bones + piece - 1) / piece,
             [&](std::size_t p, GltfStream& to) {
               PutChannelRange(to, source.Plan.Keys, p * piece, std::min(bones, (p + 1) * piece));
             });
}

// The scene: the wake's root node, then the meshes' nodes (a skinned mesh's node is a root of
// its own: its joints place it).
void WriteScenes(JsonWriter& json, const GltfSource& source) {
  const std::size_t bones = source.Scene.BoneCount();
  const std::size_t parts = source.Plan.Parts.size();
  json.Key("scene", Lines::Each);
  json.Number(0);
  json.Key("scenes");
  json.BeginArray();
  json.BeginObject();
  if (bones != 0) {
    json.Key("nodes");
    json.BeginArray();
    json.Number(bones + parts);
    for (std::size_t p = 0; p < parts; ++p) {
      json.Number(bones + p);
    }
    json.EndArray();
  }
  json.EndObject();
  json.EndArray();
}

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

void WriteSkins(JsonWriter& json, const GltfPlan& plan) {
  json.Key("skins", Lines::Each);
  json.BeginArray(Lines::Each);
  for (std::size_t p = 0; p < plan.Parts.size(); ++p) {
    json.BeginObject();
    json.Key("inverseBindMatrices");
    json.Number(plan.Accessors[p].Matrices);
    json.Key("joints");
    json.BeginArray();
    for (const std::uint32_t joint : plan.Parts[p].Joints) {
      json.Number(joint);
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

void WriteMeshes(JsonWriter& json, const GltfPlan& plan) {
  json.Key("meshes", Lines::Each);
  json.BeginArray(Lines::Each);
  for (const PartAccessors& accessors : plan.Accessors) {
    json.BeginObject();
    json.Key("name");
    json.String("object01");
    json.Key("primitives");
    json.BeginArray();
    json.BeginObject();
    json.Key("attributes");
    json.BeginObject();
    for (const std::size_t k : kAttributesByName) {
      json.Key(kVertexAttributes[k].Name);
      json.Number(accessors.Attributes[k]);
    }
    json.EndObject();
    if (accessors.Indices != PartAccessors::kNone) {
      json.Key("indices");
      json.Number(accessors.Indices);
    }
    json.Key("material");
    json.Number(0);
    // Rows that no quad joins are points.
    json.Key("mode");
    json.Number(accessors.Indices != PartAccessors::kNone ? 4 : 0);
    json.EndObject();
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("materials", Lines::Each);
  json.BeginArray();
  json.Text(kWakeMaterial);
  json.EndArray();
}

void WriteAnimation(GltfStream& out, JsonWriter& json, const GltfSource& source, JsonPass pass) {
  const GltfPlan& plan = source.Plan;
  json.Key("animations", Lines::Each);
  json.BeginArray();
  json.BeginObject();
  json.Key("name");
  json.String("WaveIHope");
  json.Key("channels");
  json.BeginArray(Lines::Each);
  if (pass == JsonPass::Write) {
    PutChannels(out, source);
  }
  json.EntriesPutBeside();
  json.EndArray();
  json.Key("samplers", Lines::Each);
  json.BeginArray(Lines::Each);
  for (const SharedKeys::Sampler& sampler : plan.Keys.Samplers) {
    json.BeginObject();
    json.Key("input");
    json.Number(plan.FirstKeyTimes + sampler.Input);
    json.Key("interpolation");
    json.String("LINEAR");
    json.Key("output");
    json.Number(plan.FirstKeyRotations + sampler.Output);
    json.EndObject();
  }
  json.EndArray();
  json.Key("extras", Lines::Each);
  json.BeginObject();
  json.Key("frames");
  json.Number(source.Scene.FrameCount());
  json.Key("framesPerSecond");
  json.Number(plan.Settings.FramesPerSecond);
  json.EndObject();
  json.EndObject();
  json.EndArray();
}

void PutBounds(JsonWriter& json, const std::array<float, 3>& values, std::uint32_t count) {
  json.BeginArray();
  for (std::uint32_t k = 0; k < count; ++k) {
    json.Number(values[k]);
  }
  json.EndArray();
}

void WriteAccessors(JsonWriter& json, const BufferLayout& layout) {
  json.Key("accessors", Lines::Each);
  json.BeginArray(Lines::Each);
  for (const Accessor& accessor : layout.Accessors()) {
    json.BeginObject();
    json.Key("bufferView");
    json.Number(accessor.View);
    if (accessor.Offset != 0) {
      json.Key("byteOffset");
      json.Number(accessor.Offset);
    }
    json.Key("componentType");
    json.Number(accessor.ComponentType);
    json.Key("count");
    json.Number(accessor.Count);
    if (accessor.Bounds != 0) {
      json.Key("max");
      PutBounds(json, accessor.Max, accessor.Bounds);
      json.Key("min");
      PutBounds(json, accessor.Min, accessor.Bounds);
    }
    json.Key("type");
    json.String(accessor.Type);
    json.EndObject();
  }
  json.EndArray();
}

void WriteBufferViews(JsonWriter& json, const BufferLayout& layout) {
  json.Key("bufferViews", Lines::Each);
  json.BeginArray(Lines::Each);
  for (const BufferView& view : layout.Views()) {
    json.BeginObject();
    json.Key("buffer");
    json.Number(0);
    json.Key("byteOffset");
    json.Number(view.Offset);
    json.Key("byteLength");
    json.Number(view.Length);
    if (view.Stride != 0) {
      json.Key("byteStride");
      json.Number(view.Stride);
    }
    if (view.Target != 0) {
      json.Key("target");
      json.Number(view.Target);
    }
    json.EndObject();
  }
  json.EndArray();
}

// The one buffer; a .gltf's ends inside its data URI, whose base64 text follows the JSON.
// Returns whether the JSON goes on after it.
bool WriteBuffers(JsonWriter& json, const GltfPlan& plan) {
  json.Key("buffers", Lines::Each);
  json.BeginArray();
  json.BeginObject();
  json.Key("byteLength");
  json.Number(plan.Layout.Bytes());
  if (plan.Settings.Format == DocumentFormat::Gltf) {
    json.Key("uri");
    json.Unseparated(kDataUriStart);
    return false;
  }
  json.EndObject();
  json.EndArray();
  return true;
}

}  // namespace

void WriteJson(GltfStream& out, const GltfSource& source, JsonPass pass) {
  const GltfPlan& plan = source.Plan;
  JsonWriter json(out);
  json.BeginObject();
  json.Key("asset");
  json.BeginObject();
  json.Key("generator");
  json.String("wakegen");
  json.Key("version");
  json.String("2.0");
  json.EndObject();
  WriteScenes(json, source);
  if (source.Scene.BoneCount() != 0) {
    WriteNodes(out, json, source, pass);
  }
  if (!plan.Parts.empty()) {
    WriteSkins(json, plan);
    WriteMeshes(json, plan);
  }
  if (plan.Keys.Channels != 0) {
    WriteAnimation(out, json, source, pass);
  }
  if (plan.Layout.Bytes() != 0) {
    WriteAccessors(json, plan.Layout);
    WriteBufferViews(json, plan.Layout);
    if (!WriteBuffers(json, plan)) {
      return;
    }
  }
  json.EndObject();
  json.Unseparated("\n");
}

std::uint64_t MeasureBoneNodes(const WakeScene& scene, const BonePlaces& places,
                               std::size_t workerThreads) {
  return Measured([&](GltfStream& out) { PutBoneNodes(out, scene, places, workerThreads); });
}

std::uint64_t LeastBoneNodeBytes(std::uint64_t bones) {
  // A node of a thread bone (the shorter name) after another node, less its number's digit.
  const std::uint64_t node = Measured([](GltfStream& out) {
                               JsonWriter json(out, Lines::Each, true);
                               json.BeginObject();
                               json.Key("name");
                               json.String(JointName(BoneKind::Thread, 0).View());
                               json.EndObject();
                             }) -
                             1;
  // The digits of 0 .. bones - 1: the fewest that `bones` different numbers have.
  std::uint64_t digits = 0;
  std::uint64_t width = 1;
  for (std::uint64_t low = 0, high = 10; low < bones; low = high, high *= 10, ++width) {
    digits += (std::min(bones, high) - low) * width;
  }
  return bones * node + digits;
}

std::uint64_t MeasureJson(const GltfSource& source, std::uint64_t boneNodeBytes) {
  const std::uint64_t channels = source.Plan.Keys.Channels == 0
                                     ? 0
                                     : Measured([&](GltfStream& out) { PutChannels(out, source); });
  return Measured([&](GltfStream& out) { WriteJson(out, source, JsonPass::Measure); }) +
         boneNodeBytes + channels;
}

}  // namespace wakegen
