#include "gltf/GltfDocument.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "gltf/BoneWalk.h"
#include "gltf/GlbContainer.h"
#include "gltf/GltfContents.h"
#include "gltf/GltfStream.h"
#include "gltf/PiecesInOrder.h"
#include "output/CountingSink.h"
#include "output/StandardCompat.h"
#include "output/TextStream.h"
#include "output/WorkerThread.h"
#include "skeleton/Spine.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

bool HasQuads(const SkinPart& part) { return part.QuadEnd > part.QuadBegin; }

// The bytes `write` puts, counted and dropped.
template <typename Write>
std::uint64_t Measured(const Write& write) {
  CountingSink counter;
  GltfStream out(counter);
  write(out);
  out.Finish();
  return counter.Bytes();
}

// Writes `count` items separated by commas, each on its own line.
template <typename Item>
void PutList(GltfStream& out, std::uint64_t count, Item item) {
  for (std::uint64_t k = 0; k < count; ++k) {
    out.Put(k == 0 ? "\n" : ",\n");
    item(k);
  }
}

void PutFloats(GltfStream& out, std::initializer_list<float> values) {
  out.Put("[");
  bool first = true;
  for (float value : values) {
    if (!first) {
      out.Put(",");
    }
    first = false;
    out.PutNumber(value);
  }
  out.Put("]");
}

void PutView(GltfStream& out, const BufferView& view) {
  out.Put("{\"buffer\":0,\"byteOffset\":");
  out.PutNumber(view.Offset);
  out.Put(",\"byteLength\":");
  out.PutNumber(view.Length);
  if (view.Stride != 0) {
    out.Put(",\"byteStride\":");
    out.PutNumber(view.Stride);
  }
  if (view.Target != 0) {
    out.Put(",\"target\":");
    out.PutNumber(view.Target);
  }
  out.Put("}");
}

void PutBounds(GltfStream& out, const std::array<float, 3>& values, std::uint32_t count) {
  out.Put("[");
  for (std::uint32_t k = 0; k < count; ++k) {
    if (k != 0) {
      out.Put(",");
    }
    out.PutNumber(values[k]);
  }
  out.Put("]");
}

void PutAccessor(GltfStream& out, const Accessor& accessor) {
  out.Put("{\"bufferView\":");
  out.PutNumber(accessor.View);
  if (accessor.Offset != 0) {
    out.Put(",\"byteOffset\":");
    out.PutNumber(accessor.Offset);
  }
  out.Put(",\"componentType\":");
  out.PutNumber(accessor.ComponentType);
  out.Put(",\"count\":");
  out.PutNumber(accessor.Count);
  if (accessor.Bounds != 0) {
    out.Put(",\"max\":");
    PutBounds(out, accessor.Max, accessor.Bounds);
    out.Put(",\"min\":");
    PutBounds(out, accessor.Min, accessor.Bounds);
  }
  out.Put(",\"type\":\"");
  out.Put(accessor.Type);
  out.Put("\"}");
}

// A channel's text, around its sampler's number and its node's.
constexpr char kChannelStart[] = "{\"sampler\":";
constexpr char kChannelTarget[] = ",\"target\":{\"node\":";
constexpr char kChannelEnd[] = ",\"path\":\"rotation\"}}";

std::uint64_t DecimalLength(std::uint64_t number) {
  std::uint64_t length = 1;
  for (; number >= 10; number /= 10) {
    ++length;
  }
  return length;
}

// The length of a channel's text (WriteChannelRange), with the line break before it.
std::uint64_t ChannelBytes(bool first, std::uint64_t sampler, std::uint64_t bone) {
  return (first ? 1 : 2) + (sizeof kChannelStart - 1) + DecimalLength(sampler) +
         (sizeof kChannelTarget - 1) + DecimalLength(bone) + (sizeof kChannelEnd - 1);
}

// The turn that lays the rig on the ground plane, -90 degrees about X: the spine (+Y) goes to
// -Z, the ripples (+Z) to +Y. The wake's root node holds it as a matrix (columns first), which
// is exact where a rotation of float components is not; the surface's bind pose is turned the
// same way, so that the rest pose an importer finds from the skin lies as well.
constexpr char kLyingMatrix[] = ",\"matrix\":[1,0,0,0,0,0,-1,0,0,1,0,0,0,0,0,1]";
Vec3 Lying(const Vec3& p) { return {p.X, p.Z + 0.0, -p.Y + 0.0}; }
// The inverse turn's images of the axes: the columns that follow an inverse bind matrix.
constexpr std::array<Vec3, 3> kLyingAxes = {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0, -1, 0}};
constexpr std::array<Vec3, 3> kUprightAxes = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};

// The surface's material: water seen from either side, not metal, rough enough to show the
// ripples' light.
constexpr char kWakeMaterial[] =
    "{\"name\":\"wake\",\"doubleSided\":true,\"pbrMetallicRoughness\":{\"baseColorFactor\":"
    "[0.05,0.32,0.45,1],\"metallicFactor\":0,\"roughnessFactor\":0.35}}";

}  // namespace

GltfDocument::GltfDocument(const WakeScene& scene, const GltfSettings& settings)
    : scene_(scene), surface_(scene.Surface()), settings_(settings) {
  const std::size_t bones = scene.BoneCount();
  for (std::size_t i = 0; i < bones; ++i) {
    if (scene.Parent(i) < 0) {
      roots_.push_back(static_cast<std::uint32_t>(i));
    }
  }
  for (std::size_t r = 0; r < surface_.Rows().size(); ++r) {
    const double height = surface_.Point(static_cast<std::int64_t>(r) * surface_.RowLength()).Y;
    lowestRow_ = r == 0 ? height : std::min(lowestRow_, height);
    highestRow_ = r == 0 ? height : std::max(highestRow_, height);
  }
  // A piece starts by walking down to its first bone, from the nearest marked spine bone
  // (fewer than kSpineMark spine bones up) and then down its chain: longer pieces for longer
  // chains keep that walk a small part of the work.
  for (const Thread& thread : scene.Threads()) {
    piece_ = std::max(piece_, 2 * thread.BoneCount());
  }
  MarkSpine();

  // Splitting the surface takes as long as the rest of the planning: it runs on a thread of
  // its own, and the bone nodes are measured on another, while the keys are shared (which
  // counts the channels' text as well).
  std::exception_ptr splitFailure;
  std::exception_ptr nodesFailure;
  {
    const auto split = [&] {
      try {
        if (surface_.VertexCount() > 0) {
          parts_ = SplitIntoSkins(surface_, bones, settings_.JointLimit,
                                  settings_.Threads > 1 ? settings_.Threads - 1 : 0);
        }
      } catch (...) {
        splitFailure = std::current_exception();
      }
    };
    const auto measureNodes = [&] {
      try {
        boneNodeBytes_ = Measured([&](GltfStream& out) { PutBoneNodes(out); });
      } catch (...) {
        nodesFailure = std::current_exception();
      }
    };
    std::optional<WorkerThread> splitting;
    std::optional<WorkerThread> measuring;
    try {
      splitting.emplace(split);
    } catch (const std::system_error&) {
      // No thread to be had (the address space is used up): the split runs here.
      split();
    }
    try {
      measuring.emplace(measureNodes);
    } catch (const std::system_error&) {
      measureNodes();
    }
    ShareKeys();
  }
  for (const std::exception_ptr& failure : {splitFailure, nodesFailure}) {
    if (failure != nullptr) {
      std::rethrow_exception(failure);
    }
  }
  PlanBuffer();

  jsonBytes_ = Measured([&](GltfStream& out) { WriteJson(out, JsonPass::Measure); }) +
               boneNodeBytes_ + channelBytes_;
  fileBytes_ = settings_.Format == DocumentFormat::Glb
                   ? LayoutGlb(jsonBytes_, layout_.Bytes()).FileLength
                   : LayoutGltf(jsonBytes_, layout_.Bytes());
}

void GltfDocument::PlanBuffer() {
  // Each part: its joints' inverse bind matrices, its vertices' attributes, its triangles.
  for (std::uint32_t p = 0; p < parts_.size(); ++p) {
    const SkinPart& part = parts_[p];
    const std::uint64_t vertices = part.Vertices.size();
    PartAccessors accessors;
    const std::uint32_t matrices =
        layout_.AddView(ViewContent::Matrices, p, 0, part.Joints.size() * 64, 0, 0);
    accessors.Matrices = layout_.AddAccessor({matrices, kFloat, 0, part.Joints.size(), "MAT4"});
    for (std::size_t k = 0; k < kAttributeCount;) {
      const std::uint32_t group = kVertexAttributes[k].Group;
      std::size_t end = k;
      std::uint32_t stride = 0;
      for (; end < kAttributeCount && kVertexAttributes[end].Group == group; ++end) {
        stride += kVertexAttributes[end].Bytes;
      }
      const std::uint32_t view = layout_.AddView(ViewContent::Vertices, p, group, vertices * stride,
                                                 end - k > 1 ? stride : 0, kArrayBuffer);
      for (std::uint32_t offset = 0; k < end; ++k) {
        const VertexAttribute& attribute = kVertexAttributes[k];
        Accessor accessor{view, attribute.ComponentType, offset, vertices, attribute.Type};
        if (attribute.Bounded) {
          // The rest bounds, turned as the positions are.
          accessor.Bounds = 3;
          accessor.Min = part.Min;
          accessor.Max = part.Max;
          if (!settings_.Upright) {
            accessor.Min = {part.Min[0], part.Min[2] + 0.0F, -part.Max[1] + 0.0F};
            accessor.Max = {part.Max[0], part.Max[2] + 0.0F, -part.Min[1] + 0.0F};
          }
        }
        accessors.Attributes[k] = layout_.AddAccessor(accessor);
        offset += attribute.Bytes;
      }
    }
    if (HasQuads(part)) {
      const std::uint64_t indices = static_cast<std::uint64_t>(part.QuadEnd - part.QuadBegin) * 6;
      const std::uint32_t view =
          layout_.AddView(ViewContent::Indices, p, 0, indices * 4, 0, kElementArrayBuffer);
      accessors.Indices = layout_.AddAccessor({view, kUnsignedInt, 0, indices, "SCALAR"});
    }
    partAccessors_.push_back(accessors);
  }
  // The animation: every shared list of key times, then every shared list of rotations.
  firstKeyTimes_ = static_cast<std::uint32_t>(layout_.Accessors().size());
  firstKeyRotations_ = firstKeyTimes_ + static_cast<std::uint32_t>(inputBones_.size());
  if (channels_ == 0) {
    return;
  }
  const std::uint32_t times = layout_.AddView(ViewContent::KeyTimes, 0, 0, inputKeys_ * 4, 0, 0);
  std::uint64_t key = 0;
  for (std::uint32_t bone : inputBones_) {
    const ChannelKeys keys = Channel(bone);
    Accessor accessor{times, kFloat, key * 4, keys.size(), "SCALAR", 1};
    accessor.Min[0] = KeyTime(keys.FirstFrame(), settings_.FramesPerSecond);
    accessor.Max[0] = KeyTime(keys.EndFrame(), settings_.FramesPerSecond);
    layout_.AddAccessor(accessor);
    key += keys.size();
  }
  const std::uint32_t rotations =
      layout_.AddView(ViewContent::KeyRotations, 0, 0, outputKeys_ * 16, 0, 0);
  key = 0;
  for (std::uint32_t bone : outputBones_) {
    const std::size_t count = Channel(bone).size();
    layout_.AddAccessor({rotations, kFloat, key * 16, count, "VEC4"});
    key += count;
  }
}

namespace {

// A channel's key frames, or its rest turn with its angles, as one comparable word list: the
// count of its keys in the document, then each key's (the one at the clip's end included).
struct KeySignature {
  std::array<std::int32_t, Track::kMaxKeys + 2> Words{};
  bool operator==(const KeySignature&) const = default;
};
struct KeySignatureHash {
  std::size_t operator()(const KeySignature& signature) const {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::int32_t word : signature.Words) {
      hash = (hash ^ static_cast<std::uint32_t>(word)) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
  }
};

// The index `signature` has in `known`, added with `bone` as its example when it is new.
std::uint32_t Share(std::unordered_map<KeySignature, std::uint32_t, KeySignatureHash>& known,
                    const KeySignature& signature, std::size_t bone,
                    std::vector<std::uint32_t>& bones, std::uint64_t keys, std::uint64_t& total) {
  const auto [at, added] = known.try_emplace(signature, static_cast<std::uint32_t>(bones.size()));
  if (added) {
    bones.push_back(static_cast<std::uint32_t>(bone));
    total += keys;
  }
  return at->second;
}

}  // namespace

void GltfDocument::ShareKeys() {
  const std::size_t bones = scene_.BoneCount();
  samplerOf_ = BoneSamplers(bones);
  std::unordered_map<KeySignature, std::uint32_t, KeySignatureHash> inputs;
  std::unordered_map<KeySignature, std::uint32_t, KeySignatureHash> outputs;
  std::unordered_map<std::uint64_t, std::uint32_t> samplers;
  // Most bones repeat a bone seen shortly before (the other thread of the pair, the chains
  // hung further along the spine), so the samplers last found are looked up first.
  struct Recent {
    KeySignature Frames;
    KeySignature Angles;
    std::uint32_t Sampler = BoneSamplers::kNone;
  };
  constexpr std::size_t kRecent = 1024;
  std::vector<Recent> recent(kRecent);
  for (std::size_t i = 0; i < bones; ++i) {
    // A bone has a channel when the sequence writes its track and the track holds keys.
    if (!scene_.HasTrack(i)) {
      continue;
    }
    const BoneKeys track = scene_.Keys(i);
    if (track.empty()) {
      continue;
    }
    // The signatures hold the channel's keys as the document does, the one held to the clip's
    // end included: a bone whose last key lies on the last frame has one key fewer than a bone
    // with the same angles whose last key lies before it, so the two never share values.
    const ChannelKeys keys(track, scene_.FrameCount());
    KeySignature frames;
    KeySignature angles;
    frames.Words[0] = static_cast<std::int32_t>(keys.size());
    angles.Words[0] =
        static_cast<std::int32_t>(keys.size()) << 8 | static_cast<std::int32_t>(scene_.RestTurn(i));
    for (std::size_t k = 0; k < keys.size(); ++k) {
      frames.Words[k + 1] = keys[k].Frame;
      angles.Words[k + 1] = static_cast<std::int32_t>(std::lround(keys[k].Degrees * kAngleSteps));
    }
    Recent& slot = recent[(KeySignatureHash()(frames) ^ KeySignatureHash()(angles) * 31) % kRecent];
    if (slot.Sampler == BoneSamplers::kNone || !(slot.Frames == frames) ||
        !(slot.Angles == angles)) {
      const std::size_t count = keys.size();
      const std::size_t timesBefore = inputBones_.size();
      const Sampler sampler{Share(inputs, frames, i, inputBones_, count, inputKeys_),
                            Share(outputs, angles, i, outputBones_, count, outputKeys_)};
      if (inputBones_.size() != timesBefore) {
        // Each list of times is written from the bone that first had it.
        CheckKeyTimesIncrease(keys, settings_.FramesPerSecond);
      }
      const auto [at, added] =
          samplers.try_emplace(std::uint64_t{sampler.Input} << 32 | sampler.Output,
                               static_cast<std::uint32_t>(samplers_.size()));
      if (added) {
        samplers_.push_back(sampler);
      }
      slot = {frames, angles, at->second};
    }
    samplerOf_.Set(i, slot.Sampler);
    if (channels_ == 0) {
      firstKeyedBone_ = i;
    }
    channelBytes_ += ChannelBytes(channels_ == 0, slot.Sampler, i);
    ++channels_;
  }
}

void GltfDocument::Write(TextStream& out) const {
  GltfStream raw(out, GltfStream::Encoding::Raw);
  if (settings_.Format == DocumentFormat::Glb) {
    const GlbLayout layout = LayoutGlb(jsonBytes_, layout_.Bytes());
    WriteGlbStart(raw, layout);
    const std::uint64_t jsonStart = raw.Size();
    WriteJson(raw, JsonPass::Write);
    CheckJsonLength(raw.Size() - jsonStart);
    WriteGlbBinStart(raw, layout);
    WriteBinary(raw);
    WriteGlbEnd(raw);
    raw.Finish();
    return;
  }
  WriteJson(raw, JsonPass::Write);
  CheckJsonLength(raw.Size());
  raw.Finish();
  if (layout_.Bytes() != 0) {
    GltfStream base64(out, GltfStream::Encoding::Base64);
    WriteBinary(base64);
    base64.Finish();
    raw.Put(kDataUriEnd);
    raw.Finish();
  }
}

void GltfDocument::CheckJsonLength(std::uint64_t written) const {
  if (written != jsonBytes_) {
    throw std::logic_error("the JSON's bytes differ from its planned length");
  }
}

void GltfDocument::WriteJson(GltfStream& out, JsonPass pass) const {
  out.Put("{\"asset\":{\"generator\":\"wakegen\",\"version\":\"2.0\"},\n\"scene\":0,\"scenes\":[{");
  const std::size_t bones = scene_.BoneCount();
  if (bones != 0) {
    // The wake's root node, then the meshes' nodes: a skinned mesh's node is a root of its own
    // (its joints place it).
    out.Put("\"nodes\":[");
    out.PutNumber(bones + parts_.size());
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      out.Put(",");
      out.PutNumber(bones + p);
    }
    out.Put("]");
  }
  out.Put("}]");
  if (bones != 0) {
    WriteNodes(out, pass);
  }
  if (!parts_.empty()) {
    WriteSkinsAndMeshes(out);
  }
  if (channels_ != 0) {
    WriteAnimation(out, pass);
  }
  if (layout_.Bytes() != 0) {
    WriteAccessors(out);
    WriteBufferViews(out);
    out.Put(",\n\"buffers\":[{\"byteLength\":");
    out.PutNumber(layout_.Bytes());
    if (settings_.Format == DocumentFormat::Gltf) {
      // The base64 text and the end of the JSON follow the binary data's writing.
      out.Put(kDataUriStart);
      return;
    }
    out.Put("}]");
  }
  out.Put("}\n");
}

void GltfDocument::WriteNodes(GltfStream& out, JsonPass pass) const {
  out.Put(",\n\"nodes\":[");
  if (pass == JsonPass::Write) {
    PutBoneNodes(out);
  }
  // The meshes' nodes follow the bones'.
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    out.Put(",\n{\"name\":\"object01\",\"mesh\":");
    out.PutNumber(p);
    out.Put(",\"skin\":");
    out.PutNumber(p);
    out.Put("}");
  }
  // Last, the root node "wake" holding the root bones.
  out.Put(",\n{\"name\":\"wake\"");
  if (!settings_.Upright) {
    out.Put(kLyingMatrix);
  }
  out.Put(",\"children\":[");
  for (std::size_t r = 0; r < roots_.size(); ++r) {
    out.Put(r == 0 ? "" : ",");
    out.PutNumber(roots_[r]);
  }
  out.Put("]}]");
}

void GltfDocument::PutBoneNodes(GltfStream& out) const {
  const std::size_t bones = scene_.BoneCount();
  PutInOrder(out, settings_.Threads, PiecesOf(bones), [&](std::size_t piece, GltfStream& to) {
    WriteBoneNodes(to, piece * piece_, std::min(bones, (piece + 1) * piece_));
  });
}

void GltfDocument::WriteBoneNodes(GltfStream& out, std::size_t first, std::size_t end) const {
  BoneWalk walk = WalkTo(first);
  for (std::size_t i = first; i < end; ++i) {
    const SceneBone bone = scene_.Bone(i);
    out.Put(i == 0 ? "\n{\"name\":\"" : ",\n{\"name\":\"");
    out.Put(JointName(bone.Kind, bone.Number).View());
    out.Put("\"");
    const float translation = walk.Enter(i, bone).TranslationY;
    if (translation != 0) {
      out.Put(",\"translation\":");
      PutFloats(out, {0, translation, 0});
    }
    if (bone.RestTurn != Turn::None) {
      out.Put(",\"rotation\":");
      PutFloats(out, {static_cast<float>(bone.Rest.X), static_cast<float>(bone.Rest.Y),
                      static_cast<float>(bone.Rest.Z), static_cast<float>(bone.Rest.W)});
    }
    PutChildren(out, i, bone);
    out.Put("}");
  }
}

void GltfDocument::MarkSpine() {
  // Spine bone k + 1 is the child of spine bone k, so one walk down the spine places them all;
  // it starts again from each mark, so that it holds at most kSpineMark bones.
  const auto spineBones = static_cast<std::size_t>(SpineBoneCount(scene_.SpineDivisions()));
  if (spineBones == 0 || scene_.BoneCount() == 0) {
    return;
  }
  const std::int32_t firstNumber = scene_.Bone(0).Number;
  spineMarks_.reserve((spineBones + kSpineMark - 1) / kSpineMark);
  BoneWalk walk;
  for (std::size_t k = 0; k < spineBones; ++k) {
    const std::size_t i = *scene_.FindBone(firstNumber + static_cast<std::int32_t>(k));
    walk.Enter(i, scene_.Bone(i));
    if (k % kSpineMark == 0) {
      spineMarks_.push_back(walk.Place());
      walk = BoneWalk(spineMarks_.back());
    }
  }
}

BoneWalk GltfDocument::WalkTo(std::size_t bone) const {
  if (bone >= scene_.BoneCount()) {
    return BoneWalk();
  }
  // Up the chain and the spine to the nearest marked spine bone, whose rest place is known;
  // the walk starts there. Every path from the root passes the root, spine bone 0, a mark.
  std::vector<std::size_t> ancestors;
  const BoneWalk::Step* start = nullptr;
  for (std::int64_t a = scene_.Parent(bone); a >= 0;
       a = scene_.Parent(static_cast<std::size_t>(a))) {
    const SceneBone ancestor = scene_.Bone(static_cast<std::size_t>(a));
    if (ancestor.Kind == BoneKind::Spine && ancestor.Link % kSpineMark == 0 &&
        static_cast<std::size_t>(ancestor.Link / kSpineMark) < spineMarks_.size()) {
      start = &spineMarks_[static_cast<std::size_t>(ancestor.Link / kSpineMark)];
      break;
    }
    ancestors.push_back(static_cast<std::size_t>(a));
  }
  BoneWalk walk = start != nullptr ? BoneWalk(*start) : BoneWalk();
  for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a) {
    walk.Enter(*a, scene_.Bone(*a));
  }
  return walk;
}

void GltfDocument::PutChildren(GltfStream& out, std::size_t i, const SceneBone& bone) const {
  // A chain's bones follow each other, each the child of the one before; a spine bone's
  // children are the chains hung under it, one after the other, then the next spine bone.
  const std::size_t bones = scene_.BoneCount();
  bool any = false;
  const auto put = [&](std::size_t child) {
    if (any) {
      out.Put(",");
    } else {
      out.Put(",\"children\":[");
    }
    out.PutNumber(child);
    any = true;
  };
  if (bone.Kind == BoneKind::Thread) {
    const Thread& thread = scene_.Threads()[static_cast<std::size_t>(bone.Thread)];
    if (static_cast<std::size_t>(bone.Link) + 1 < thread.BoneCount()) {
      put(i + 1);
    }
  } else {
    for (std::size_t c = i + 1; c < bones;) {
      const SceneBone child = scene_.Bone(c);
      if (child.Parent != static_cast<std::int64_t>(i)) {
        break;
      }
      put(c);
      if (child.Kind != BoneKind::Thread) {
        break;
      }
      c += scene_.Threads()[static_cast<std::size_t>(child.Thread)].BoneCount();
    }
  }
  if (any) {
    out.Put("]");
  }
}

void GltfDocument::WriteSkinsAndMeshes(GltfStream& out) const {
  out.Put(",\n\"skins\":[");
  PutList(out, parts_.size(), [&](std::uint64_t p) {
    const SkinPart& part = parts_[static_cast<std::size_t>(p)];
    out.Put("{\"inverseBindMatrices\":");
    out.PutNumber(partAccessors_[static_cast<std::size_t>(p)].Matrices);
    out.Put(",\"joints\":[");
    bool first = true;
    for (std::uint32_t joint : part.Joints) {
      out.Put(first ? "" : ",");
      out.PutNumber(joint);
      first = false;
    }
    out.Put("]}");
  });
  out.Put("],\n\"meshes\":[");
  PutList(out, parts_.size(), [&](std::uint64_t p) {
    const PartAccessors& accessors = partAccessors_[static_cast<std::size_t>(p)];
    out.Put("{\"name\":\"object01\",\"primitives\":[{\"attributes\":{");
    for (std::size_t k : kAttributesByName) {
      out.Put(k == kAttributesByName[0] ? "\"" : ",\"");
      out.Put(kVertexAttributes[k].Name);
      out.Put("\":");
      out.PutNumber(accessors.Attributes[k]);
    }
    if (accessors.Indices != PartAccessors::kNone) {
      out.Put("},\"indices\":");
      out.PutNumber(accessors.Indices);
      out.Put(",\"material\":0,\"mode\":4}]}");
    } else {
      // Rows that no quad joins are points.
      out.Put("},\"material\":0,\"mode\":0}]}");
    }
  });
  out.Put("],\n\"materials\":[");
  out.Put(kWakeMaterial);
  out.Put("]");
}

void GltfDocument::WriteAnimation(GltfStream& out, JsonPass pass) const {
  out.Put(",\n\"animations\":[{\"name\":\"");
  out.Put(AnimationName(scene_));
  out.Put("\",\"channels\":[");
  if (pass == JsonPass::Write) {
    WriteChannels(out);
  }
  out.Put("],\n\"samplers\":[");
  PutList(out, samplers_.size(), [&](std::uint64_t c) {
    out.Put("{\"input\":");
    out.PutNumber(firstKeyTimes_ + samplers_[static_cast<std::size_t>(c)].Input);
    out.Put(",\"interpolation\":\"LINEAR\",\"output\":");
    out.PutNumber(firstKeyRotations_ + samplers_[static_cast<std::size_t>(c)].Output);
    out.Put("}");
  });
  out.Put("],\n\"extras\":{\"frames\":");
  out.PutNumber(scene_.FrameCount());
  out.Put(",\"framesPerSecond\":");
  out.PutNumber(settings_.FramesPerSecond);
  out.Put("}}]");
}

void GltfDocument::WriteChannels(GltfStream& out) const {
  const std::size_t bones = scene_.BoneCount();
  PutInOrder(out, settings_.Threads, PiecesOf(bones), [&](std::size_t piece, GltfStream& to) {
    WriteChannelRange(to, piece * piece_, std::min(bones, (piece + 1) * piece_));
  });
}

void GltfDocument::WriteChannelRange(GltfStream& out, std::size_t first, std::size_t end) const {
  if (channels_ == 0) {
    return;
  }
  for (std::size_t bone = first; bone < end; ++bone) {
    if (!Keyed(bone)) {
      continue;
    }
    out.Put(bone == firstKeyedBone_ ? "\n" : ",\n");
    out.Put(kChannelStart);
    out.PutNumber(samplerOf_[bone]);
    out.Put(kChannelTarget);
    out.PutNumber(bone);
    out.Put(kChannelEnd);
  }
}

void GltfDocument::WriteAccessors(GltfStream& out) const {
  out.Put(",\n\"accessors\":[");
  const std::vector<Accessor>& accessors = layout_.Accessors();
  PutList(out, accessors.size(),
          [&](std::uint64_t a) { PutAccessor(out, accessors[static_cast<std::size_t>(a)]); });
  out.Put("]");
}

void GltfDocument::WriteBufferViews(GltfStream& out) const {
  out.Put(",\n\"bufferViews\":[");
  const std::vector<BufferView>& views = layout_.Views();
  PutList(out, views.size(),
          [&](std::uint64_t v) { PutView(out, views[static_cast<std::size_t>(v)]); });
  out.Put("]");
}

void GltfDocument::WriteBinary(GltfStream& out) const {
  // The views' pieces are one section, so that the threads go on from one view to the next
  // without waiting for the writer to empty them at every view's end.
  const std::vector<BufferView>& views = layout_.Views();
  std::vector<std::size_t> firstPiece;
  firstPiece.reserve(views.size() + 1);
  std::size_t pieces = 0;
  for (const BufferView& view : views) {
    firstPiece.push_back(pieces);
    pieces += PiecesInView(view);
  }
  firstPiece.push_back(pieces);
  const std::uint64_t start = out.Size();
  std::size_t placing = 0;  // the view of the pieces being placed
  PutInOrder(
      out, settings_.Threads, pieces,
      [&](std::size_t piece, GltfStream& to) {
        const auto view = static_cast<std::size_t>(
            std::upper_bound(firstPiece.begin(), firstPiece.end(), piece) - firstPiece.begin() - 1);
        WriteViewPiece(to, views[view], piece - firstPiece[view]);
      },
      [&](std::size_t piece) {
        if (piece + 1 != firstPiece[placing + 1]) {
          return;
        }
        const BufferView& view = views[placing++];
        if (out.Size() - start != view.Offset + view.Length) {
          throw std::logic_error("a buffer view's bytes differ from its planned length");
        }
      });
}

std::size_t GltfDocument::ItemsInView(const BufferView& view) const {
  switch (view.Content) {
    case ViewContent::Matrices:
      return parts_[view.Part].Joints.size();
    case ViewContent::Vertices:
      return parts_[view.Part].Vertices.size();
    case ViewContent::Indices:
      return static_cast<std::size_t>(parts_[view.Part].QuadEnd - parts_[view.Part].QuadBegin);
    case ViewContent::KeyTimes:
    case ViewContent::KeyRotations:
      break;
  }
  return 0;
}

std::size_t GltfDocument::ItemsPerPiece(const BufferView& view) const {
  // A piece fills about the room its thread's buffer has, so that views of small items are
  // handed over in as few pieces as those of large ones.
  const std::size_t items = ItemsInView(view);
  const std::uint64_t itemBytes = items == 0 ? 1 : std::max<std::uint64_t>(1, view.Length / items);
  return std::max<std::size_t>(piece_, static_cast<std::size_t>(kPieceRoom / itemBytes));
}

std::size_t GltfDocument::PiecesInView(const BufferView& view) const {
  const std::size_t per = ItemsPerPiece(view);
  return std::max<std::size_t>(1, (ItemsInView(view) + per - 1) / per);
}

void GltfDocument::WriteViewPiece(GltfStream& out, const BufferView& view,
                                  std::size_t piece) const {
  const std::size_t per = ItemsPerPiece(view);
  const std::size_t first = piece * per;
  const std::size_t end = std::min(ItemsInView(view), first + per);
  switch (view.Content) {
    case ViewContent::Matrices:
      WriteMatrices(out, parts_[view.Part], first, end);
      break;
    case ViewContent::Vertices:
      WriteVertexGroup(out, parts_[view.Part], view.Group, first, end);
      break;
    case ViewContent::Indices:
      WriteTriangles(out, parts_[view.Part], static_cast<std::int64_t>(first),
                     static_cast<std::int64_t>(end));
      break;
    case ViewContent::KeyTimes:
      WriteKeyTimes(out);
      break;
    case ViewContent::KeyRotations:
      WriteKeyRotations(out);
      break;
  }
}

void GltfDocument::WriteMatrices(GltfStream& out, const SkinPart& part, std::size_t first,
                                 std::size_t end) const {
  // The walk starts with the ancestors of the first joint and runs to the last.
  auto joint = part.Joints.At(first);
  const auto stop = part.Joints.At(end);
  if (joint == stop) {
    return;
  }
  BoneWalk walk = WalkTo(*joint);
  for (std::size_t i = *joint; joint != stop; ++i) {
    const SceneBone bone = scene_.Bone(i);
    if (*joint != i && bone.Kind == BoneKind::Thread && bone.Link == 0) {
      // A chain holds only its own bones: one without a joint of the part is passed over.
      const std::size_t chain = scene_.Threads()[static_cast<std::size_t>(bone.Thread)].BoneCount();
      if (*joint >= i + chain) {
        i += chain - 1;
        continue;
      }
    }
    walk.Enter(i, bone);
    if (*joint != i) {
      continue;
    }
    ++joint;
    const BoneWalk::Step& place = walk.Place();
    // The inverse of the bone's rest place: the inverse rotation, then the origin taken back;
    // lying, the place is turned, which turns the columns and leaves the origin's way back.
    const Quat inverse{-place.Rotation.X, -place.Rotation.Y, -place.Rotation.Z, place.Rotation.W};
    PackedBytes<64> matrix;
    for (const Vec3& axis : settings_.Upright ? kUprightAxes : kLyingAxes) {
      const Vec3 column = Rotate(inverse, axis);
      matrix.F32(static_cast<float>(column.X));
      matrix.F32(static_cast<float>(column.Y));
      matrix.F32(static_cast<float>(column.Z));
      matrix.F32(0);
    }
    const Vec3 back = Rotate(inverse, -1.0 * place.Origin);
    matrix.F32(static_cast<float>(back.X) + 0.0F);
    matrix.F32(static_cast<float>(back.Y) + 0.0F);
    matrix.F32(static_cast<float>(back.Z) + 0.0F);
    matrix.F32(1);
    out.Put(matrix);
  }
}

// One vertex's values, each found once however many attributes use it.
class VertexSource {
 public:
  VertexSource(const WakeSurface& surface, std::uint32_t vertex)
      : surface_(surface), vertex_(vertex) {}
  std::uint32_t Index() const { return vertex_; }
  const Vec3& Point() {
    if (!point_.has_value()) {
      point_ = surface_.Point(vertex_);
    }
    return *point_;
  }
  const VertexWeights& Weights() {
    if (!weights_.has_value()) {
      weights_ = surface_.Weights(vertex_);
    }
    return *weights_;
  }

 private:
  const WakeSurface& surface_;
  std::uint32_t vertex_;
  std::optional<Vec3> point_;
  std::optional<VertexWeights> weights_;
};

void GltfDocument::WriteVertexGroup(GltfStream& out, const SkinPart& part, std::uint32_t group,
                                    std::size_t first, std::size_t end) const {
  const auto stop = part.Vertices.At(end);
  for (auto v = part.Vertices.At(first); v != stop; ++v) {
    VertexSource vertex(surface_, *v);
    for (const VertexAttribute& attribute : kVertexAttributes) {
      if (attribute.Group == group) {
        PutVertexValue(out, attribute.Value, part, vertex);
      }
    }
  }
}

void GltfDocument::PutVertexValue(GltfStream& out, VertexValue value, const SkinPart& part,
                                  VertexSource& vertex) const {
  switch (value) {
    case VertexValue::Position: {
      const Vec3 point = settings_.Upright ? vertex.Point() : Lying(vertex.Point());
      PackedBytes<12> position;
      position.F32(static_cast<float>(point.X));
      position.F32(static_cast<float>(point.Y));
      position.F32(static_cast<float>(point.Z));
      out.Put(position);
      break;
    }
    case VertexValue::Normal: {
      // The sheet lies flat at rest, its top towards the rig's +Z (the way the ripples rise),
      // turned to +Y when lying, and every triangle is wound to face it.
      PackedBytes<12> normal;
      normal.F32(0);
      normal.F32(settings_.Upright ? 0 : 1);
      normal.F32(settings_.Upright ? 1 : 0);
      out.Put(normal);
      break;
    }
    case VertexValue::TexCoord: {
      // Along the thread from the spine (0) to the tip (1); along the spine from the lowest
      // row (0) to the highest (1).
      const std::int64_t along = static_cast<std::int64_t>(vertex.Index()) % surface_.RowLength();
      const double span = highestRow_ - lowestRow_;
      PackedBytes<8> texCoord;
      texCoord.F32(surface_.RowLength() > 1
                       ? static_cast<float>(static_cast<double>(along) /
                                            static_cast<double>(surface_.RowLength() - 1))
                       : 0.0F);
      texCoord.F32(span > 0 ? static_cast<float>((vertex.Point().Y - lowestRow_) / span) : 0.0F);
      out.Put(texCoord);
      break;
    }
    case VertexValue::Joints: {
      // Unused slots name joint 0 with weight 0.
      const VertexWeights& weights = vertex.Weights();
      PackedBytes<VertexWeights::kMax * 2> joints;
      for (std::size_t k = 0; k < VertexWeights::kMax; ++k) {
        joints.U16(static_cast<std::uint16_t>(
            k < weights.Count ? part.JointIndex(weights.Bones[k].Bone) : 0));
      }
      out.Put(joints);
      break;
    }
    case VertexValue::Weights: {
      PackedBytes<VertexWeights::kMax * 4> weights;
      for (float weight : FloatWeights(vertex.Weights())) {
        weights.F32(weight);
      }
      out.Put(weights);
      break;
    }
  }
}

void GltfDocument::WriteTriangles(GltfStream& out, const SkinPart& part, std::int64_t first,
                                  std::int64_t end) const {
  for (std::int64_t q = part.QuadBegin + first; q < part.QuadBegin + end; ++q) {
    const std::array<std::int64_t, 4> quad = surface_.Quad(q);
    const std::array<std::uint32_t, 4> index = {
        part.VertexIndex(quad[0]), part.VertexIndex(quad[1]), part.VertexIndex(quad[2]),
        part.VertexIndex(quad[3])};
    // Two triangles facing +Z, the top of the sheet: the quad's winding, turned round where
    // the quad runs clockwise seen from there (a thread or spine of negative length).
    const Vec3 diagonalA = surface_.Point(quad[2]) - surface_.Point(quad[0]);
    const Vec3 diagonalB = surface_.Point(quad[3]) - surface_.Point(quad[1]);
    const bool clockwise = diagonalA.X * diagonalB.Y - diagonalA.Y * diagonalB.X < 0;
    PackedBytes<24> triangles;
    for (const std::size_t corner : clockwise ? std::array<std::size_t, 6>{0, 2, 1, 0, 3, 2}
                                              : std::array<std::size_t, 6>{0, 1, 2, 0, 2, 3}) {
      triangles.U32(index[corner]);
    }
    out.Put(triangles);
  }
}

void GltfDocument::WriteKeyTimes(GltfStream& out) const {
  for (std::uint32_t bone : inputBones_) {
    const ChannelKeys keys = Channel(bone);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      out.PutF32(KeyTime(keys[k].Frame, settings_.FramesPerSecond));
    }
  }
}

void GltfDocument::WriteKeyRotations(GltfStream& out) const {
  for (std::uint32_t bone : outputBones_) {
    const Quat rest = scene_.Bone(bone).Rest;
    const ChannelKeys keys = Channel(bone);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const Quat q = Normalized(rest * AboutX(keys[k].Degrees));
      for (double value : {q.X, q.Y, q.Z, q.W}) {
        out.PutF32(static_cast<float>(value) + 0.0F);
      }
    }
  }
}

}  // namespace wakegen
