#include "gltf/GltfJson.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gltf/BonePlaces.h"
#include "gltf/GlbContainer.h"
#include "gltf/GltfContents.h"
#include "gltf/GltfNodes.h"
#include "gltf/GltfStream.h"
#include "gltf/JsonWriter.h"
#include "gltf/PiecesInOrder.h"
#include "output/Decimal.h"

namespace wakegen {

namespace {

using Lines = JsonWriter::Lines;

// The surface's material: water seen from either side, not metal, rough enough to show the
// ripples' light.
constexpr char kWakeMaterial[] =
    "{\"name\":\"wake\",\"doubleSided\":true,\"pbrMetallicRoughness\":{\"baseColorFactor\":"
    "[0.05,0.32,0.45,1],\"metallicFactor\":0,\"roughnessFactor\":0.35}}";

// The channels of bones `first` .. `end` - 1, inside the channels' list.
// A bone's channel: its rotation, played by its sampler.
void PutChannel(JsonWriter& json, std::uint32_t sampler, std::size_t bone) {
  json.BeginObject();
  json.Key("sampler");
  json.Number(sampler);
  json.Key("target");
  json.BeginObject();
  json.Key("node");
  json.Number(bone);
  json.Key("path");
  json.String("rotation");
  json.EndObject();
  json.EndObject();
}

// A channel after another as PutChannel puts it, cut at its two numbers: the texts before,
// between and after them, made once from PutChannel itself (sampler 0 of node 0), so that the
// long list is put by copying them around the numbers' digits.
class ChannelText {
 public:
  ChannelText() {
    std::string text;
    {
      GltfStream out(text);
      JsonWriter json(out, Lines::Each, true);
      PutChannel(json, 0, 0);
      out.Finish();
    }
    const std::size_t sampler = text.find('0');
    const std::size_t node = text.find('0', sampler + 1);
    if (sampler == std::string::npos || node == std::string::npos ||
        text.find_first_of("0123456789", node + 1) != std::string::npos ||
        text.size() - 2 > kRoom - 2 * kNumberRoom) {
      throw std::logic_error("a channel's JSON is not of the shape its list is put in");
    }
    before_ = text.substr(0, sampler);
    between_ = text.substr(sampler + 1, node - sampler - 1);
    after_ = text.substr(node + 1);
  }

  // Puts the channel of `bone`, played by `sampler`, after another.
  void Put(GltfStream& out, std::uint32_t sampler, std::size_t bone) const {
    std::array<char, kRoom> bytes;
    char* at = Copy(bytes.data(), before_);
    at = PutDecimal(at, sampler);
    at = Copy(at, between_);
    at = PutDecimal(at, static_cast<std::uint32_t>(bone));
    at = Copy(at, after_);
    out.PutGathered(bytes, static_cast<std::size_t>(at - bytes.data()));
  }

 private:
  static constexpr std::size_t kRoom = 128;
  static constexpr std::size_t kNumberRoom = 10;  // digits of a 32-bit number
  static char* Copy(char* to, const std::string& text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
  }
  std::string before_;
  std::string between_;
  std::string after_;
};

void PutChannelRange(GltfStream& out, const SharedKeys& keys, const ChannelText& text,
                     std::size_t first, std::size_t end) {
  bool entriesBefore = first > keys.FirstKeyedBone;
  for (std::size_t bone = first; bone < end; ++bone) {
    if (!keys.Keyed(bone)) {
      continue;
    }
    if (entriesBefore) {
      text.Put(out, keys.SamplerOf[bone], bone);
      continue;
    }
    // The list's first channel, which has no separator before it.
    JsonWriter json(out, Lines::Each, false);
    PutChannel(json, keys.SamplerOf[bone], bone);
    entriesBefore = true;
  }
}

// The channels of `bones` bones, made in pieces beside each other.
void PutChannels(GltfStream& out, const SharedKeys& keys, std::size_t bones,
                 std::size_t workerThreads) {
  // A piece's channels need no walk: pieces of 1024 bones fit the room a piece has
  // (kPieceRoom) at about 56 bytes a channel.
  constexpr std::size_t kPiece = 1024;
  const ChannelText text;
  PutInOrder(out, workerThreads, (bones + kPiece - 1) / kPiece, [&](std::size_t p, GltfStream& to) {
    PutChannelRange(to, keys, text, p * kPiece, std::min(bones, (p + 1) * kPiece));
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
  json.Json(kWakeMaterial);
  json.EndArray();
}

void WriteAnimation(GltfStream& out, JsonWriter& json, const GltfSource& source, JsonPass pass) {
  const GltfPlan& plan = source.Plan;
  json.Key("animations", Lines::Each);
  json.BeginArray();
  json.BeginObject();
  json.Key("name");
  json.String(AnimationName(source.Scene));
  json.Key("channels");
  json.BeginArray(Lines::Each);
  if (pass == JsonPass::Write) {
    PutChannels(out, plan.Keys, source.Scene.BoneCount(), plan.Settings.WorkerThreads);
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

std::uint64_t MeasureChannels(const SharedKeys& keys, std::size_t bones) {
  if (keys.Channels == 0) {
    return 0;
  }
  // A channel's bytes but for its two numbers' digits, measured from PutChannel itself (sampler
  // 0 of node 0: a digit each); the first channel has no separator before it.
  const auto measure = [](bool entriesBefore) {
    return Measured([&](GltfStream& out) {
      JsonWriter json(out, Lines::Each, entriesBefore);
      PutChannel(json, 0, 0);
    });
  };
  const std::uint64_t later = measure(true);
  const std::uint64_t channel = later - 2;
  std::uint64_t bytes = keys.Channels * channel - (later - measure(false));
  for (std::size_t bone = keys.FirstKeyedBone; bone < bones; ++bone) {
    if (keys.Keyed(bone)) {
      bytes += static_cast<std::uint64_t>(decimal::DigitCount(keys.SamplerOf[bone])) +
               static_cast<std::uint64_t>(decimal::DigitCount(static_cast<std::uint32_t>(bone)));
    }
  }
  return bytes;
}

std::uint64_t MeasureJson(const GltfSource& source, std::uint64_t boneNodeBytes) {
  return Measured([&](GltfStream& out) { WriteJson(out, source, JsonPass::Measure); }) +
         boneNodeBytes + source.Plan.ChannelBytes;
}

}  // namespace wakegen
