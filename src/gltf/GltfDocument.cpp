#include "gltf/GltfDocument.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "gltf/BoneWalk.h"
#include "gltf/GlbContainer.h"
#include "gltf/GltfOutput.h"
#include "gltf/PiecesInOrder.h"
#include "output/TextStream.h"
#include "output/WorkerThread.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

constexpr std::uint32_t kFloat = 5126;
constexpr std::uint32_t kUnsignedShort = 5123;
constexpr std::uint32_t kUnsignedInt = 5125;
constexpr std::uint32_t kArrayBuffer = 34962;
constexpr std::uint32_t kElementArrayBuffer = 34963;
constexpr std::uint64_t kSkinStride = 24;  // four 16-bit joints, then four float weights

constexpr char kDataUri[] = "data:application/octet-stream;base64,";

// A part's accessors: inverse bind matrices, positions, joints, weights and, when it has
// quads, indices. Its buffer views: matrices, positions, joints with weights, indices.
bool HasQuads(const SkinPart& part) { return part.QuadEnd > part.QuadBegin; }
std::uint64_t AccessorsOf(const SkinPart& part) { return HasQuads(part) ? 5 : 4; }
std::uint64_t ViewsOf(const SkinPart& part) { return HasQuads(part) ? 4 : 3; }

// Writes `count` items separated by commas, each on its own line.
template <typename Item>
void PutList(GltfOutput& out, std::uint64_t count, Item item) {
  for (std::uint64_t k = 0; k < count; ++k) {
    out.Put(k == 0 ? "\n" : ",\n");
    item(k);
  }
}

void PutFloats(GltfOutput& out, std::initializer_list<float> values) {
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

void PutView(GltfOutput& out, std::uint64_t offset, std::uint64_t length, std::uint64_t stride,
             std::uint32_t target) {
  out.Put("{\"buffer\":0,\"byteOffset\":");
  out.PutNumber(offset);
  out.Put(",\"byteLength\":");
  out.PutNumber(length);
  if (stride != 0) {
    out.Put(",\"byteStride\":");
    out.PutNumber(stride);
  }
  if (target != 0) {
    out.Put(",\"target\":");
    out.PutNumber(target);
  }
  out.Put("}");
}

// The start of an accessor, up to its count.
void PutAccessor(GltfOutput& out, std::uint64_t view, std::uint64_t offset,
                 std::uint32_t componentType, std::uint64_t count) {
  out.Put("{\"bufferView\":");
  out.PutNumber(view);
  if (offset != 0) {
    out.Put(",\"byteOffset\":");
    out.PutNumber(offset);
  }
  out.Put(",\"componentType\":");
  out.PutNumber(componentType);
  out.Put(",\"count\":");
  out.PutNumber(count);
}

// The time of a key in seconds, as the document stores it.
float KeyTime(std::int32_t frame, std::int32_t framesPerSecond) {
  return static_cast<float>(static_cast<double>(frame) / framesPerSecond);
}

}  // namespace

GltfDocument::GltfDocument(const WakeScene& scene, const GltfSettings& settings)
    : scene_(scene), surface_(scene.Surface()), settings_(settings) {
  const std::size_t bones = scene.BoneCount();
  for (std::size_t i = 0; i < bones; ++i) {
    if (scene.Parent(i) < 0) {
      roots_.push_back(static_cast<std::uint32_t>(i));
    }
  }
  // A piece starts by walking down to its first bone, as deep as the longest chain: longer
  // pieces for longer chains keep that walk a small part of the work.
  for (const Thread& thread : scene.Threads()) {
    piece_ = std::max(piece_, 2 * thread.BoneCount());
  }

  // Splitting the surface takes as long as the rest of the planning: it runs on a thread of
  // its own while the keys are shared and the texts that need no skin part are counted.
  std::exception_ptr splitFailure;
  {
    const auto split = [&] {
      try {
        if (surface_.VertexCount() > 0) {
          parts_ = SplitIntoSkins(surface_, bones, settings_.JointLimit);
        }
      } catch (...) {
        splitFailure = std::current_exception();
      }
    };
    std::optional<WorkerThread> beside;
    try {
      beside.emplace(split);
    } catch (const std::system_error&) {
      // No thread to be had (the address space is used up): the split runs here.
      split();
    }
    ShareKeys();
    GltfOutput boneNodes(nullptr, GltfOutput::Mode::Count);
    PutBoneNodes(boneNodes);
    GltfOutput channels(nullptr, GltfOutput::Mode::Count);
    WriteChannels(channels);
    boneNodeBytes_ = boneNodes.Size();
    channelBytes_ = channels.Size();
  }
  if (splitFailure != nullptr) {
    std::rethrow_exception(splitFailure);
  }
  for (const SkinPart& part : parts_) {
    const PartSizes sizes = SizesOf(part);
    binBytes_ += sizes.Matrices + sizes.Positions + sizes.Skin + sizes.Indices;
  }
  binBytes_ += inputKeys_ * 4 + outputKeys_ * 16;

  GltfOutput counter(nullptr, GltfOutput::Mode::Count);
  WriteJson(counter);
  jsonBytes_ = counter.Size();
  if (settings_.Format == DocumentFormat::Glb) {
    fileBytes_ = LayoutGlb(jsonBytes_, binBytes_).FileLength;
  } else {
    fileBytes_ = jsonBytes_ + (binBytes_ + 2) / 3 * 4 + (binBytes_ == 0 ? 0 : 5);
  }
}

namespace {

// A bone's key frames, or its rest turn with its angles, as one comparable word list.
struct KeyText {
  std::array<std::int32_t, Track::kMaxKeys + 1> Words{};
  bool operator==(const KeyText&) const = default;
};
struct KeyTextHash {
  std::size_t operator()(const KeyText& text) const {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::int32_t word : text.Words) {
      hash = (hash ^ static_cast<std::uint32_t>(word)) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
  }
};

// The index `text` has in `known`, added with `bone` as its example when it is new.
std::uint32_t Share(std::unordered_map<KeyText, std::uint32_t, KeyTextHash>& known,
                    const KeyText& text, std::size_t bone, std::vector<std::uint32_t>& bones,
                    std::uint64_t keys, std::uint64_t& total) {
  const auto [at, added] = known.try_emplace(text, static_cast<std::uint32_t>(bones.size()));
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
  std::unordered_map<KeyText, std::uint32_t, KeyTextHash> inputs;
  std::unordered_map<KeyText, std::uint32_t, KeyTextHash> outputs;
  std::unordered_map<std::uint64_t, std::uint32_t> samplers;
  // Most bones repeat a bone seen shortly before (the other thread of the pair, the chains
  // hung further along the spine), so the samplers last found are looked up first.
  struct Recent {
    KeyText Frames;
    KeyText Angles;
    std::uint32_t Sampler = BoneSamplers::kNone;
  };
  constexpr std::size_t kRecent = 1024;
  std::vector<Recent> recent(kRecent);
  for (std::size_t i = 0; i < bones; ++i) {
    // A bone has a channel when the sequence writes its track and the track holds keys.
    if (!scene_.HasTrack(i)) {
      continue;
    }
    const BoneKeys keys = scene_.Keys(i);
    if (keys.empty()) {
      continue;
    }
    KeyText frames;
    KeyText angles;
    frames.Words[0] = static_cast<std::int32_t>(keys.size());
    angles.Words[0] =
        static_cast<std::int32_t>(keys.size()) << 8 | static_cast<std::int32_t>(scene_.RestTurn(i));
    for (std::size_t k = 0; k < keys.size(); ++k) {
      frames.Words[k + 1] = keys[k].Frame;
      angles.Words[k + 1] = static_cast<std::int32_t>(keys[k].Degrees);
    }
    Recent& slot = recent[(KeyTextHash()(frames) ^ KeyTextHash()(angles) * 31) % kRecent];
    if (slot.Sampler == BoneSamplers::kNone || !(slot.Frames == frames) ||
        !(slot.Angles == angles)) {
      const Sampler sampler{Share(inputs, frames, i, inputBones_, keys.size(), inputKeys_),
                            Share(outputs, angles, i, outputBones_, keys.size(), outputKeys_)};
      const auto [at, added] =
          samplers.try_emplace(std::uint64_t{sampler.Input} << 32 | sampler.Output,
                               static_cast<std::uint32_t>(samplers_.size()));
      if (added) {
        samplers_.push_back(sampler);
      }
      slot = {frames, angles, at->second};
    }
    samplerOf_.Set(i, slot.Sampler);
    ++channels_;
  }
}

GltfDocument::PartSizes GltfDocument::SizesOf(const SkinPart& part) const {
  const std::uint64_t vertices = part.Vertices.size();
  return {part.Joints.size() * 64, vertices * 12, vertices * kSkinStride,
          static_cast<std::uint64_t>(part.QuadEnd - part.QuadBegin) * 6 * 4};
}

void GltfDocument::Write(TextStream& out) const {
  GltfOutput raw(&out, GltfOutput::Mode::Raw);
  if (settings_.Format == DocumentFormat::Glb) {
    const GlbLayout layout = LayoutGlb(jsonBytes_, binBytes_);
    WriteGlbStart(raw, layout);
    WriteJson(raw);
    WriteGlbBinStart(raw, layout);
    WriteBinary(raw);
    WriteGlbEnd(raw);
    raw.Finish();
    return;
  }
  WriteJson(raw);
  raw.Finish();
  if (binBytes_ != 0) {
    GltfOutput base64(&out, GltfOutput::Mode::Base64);
    WriteBinary(base64);
    base64.Finish();
    raw.Put("\"}]}\n");
    raw.Finish();
  }
}

void GltfDocument::WriteJson(GltfOutput& out) const {
  out.Put("{\"asset\":{\"generator\":\"wakegen\",\"version\":\"2.0\"},\n\"scene\":0,\"scenes\":[{");
  const std::size_t bones = scene_.BoneCount();
  if (bones != 0) {
    // The root bones, then the meshes' nodes: a skinned mesh's node is a root of its own.
    out.Put("\"nodes\":[");
    for (std::size_t r = 0; r < roots_.size(); ++r) {
      out.Put(r == 0 ? "" : ",");
      out.PutNumber(roots_[r]);
    }
    for (std::size_t p = 0; p < parts_.size(); ++p) {
      out.Put(",");
      out.PutNumber(bones + p);
    }
    out.Put("]");
  }
  out.Put("}]");
  if (bones != 0) {
    WriteNodes(out);
  }
  if (!parts_.empty()) {
    WriteSkinsAndMeshes(out);
  }
  if (channels_ != 0) {
    WriteAnimation(out);
  }
  if (binBytes_ != 0) {
    WriteAccessors(out);
    WriteBufferViews(out);
    out.Put(",\n\"buffers\":[{\"byteLength\":");
    out.PutNumber(binBytes_);
    if (settings_.Format == DocumentFormat::Gltf) {
      out.Put(",\"uri\":\"");
      out.Put(kDataUri);
      return;
    }
    out.Put("}]");
  }
  out.Put("}\n");
}

void GltfDocument::WriteNodes(GltfOutput& out) const {
  out.Put(",\n\"nodes\":[");
  if (out.Counting() && boneNodeBytes_ != 0) {
    out.AddCount(boneNodeBytes_);
  } else {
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
  out.Put("]");
}

void GltfDocument::PutBoneNodes(GltfOutput& out) const {
  const std::size_t bones = scene_.BoneCount();
  PutInOrder(out, settings_.Threads, PiecesOf(bones), [&](std::size_t piece, GltfOutput& to) {
    WriteBoneNodes(to, piece * piece_, std::min(bones, (piece + 1) * piece_));
  });
}

void GltfDocument::WriteBoneNodes(GltfOutput& out, std::size_t first, std::size_t end) const {
  BoneWalk walk = WalkTo(first);
  for (std::size_t i = first; i < end; ++i) {
    const SceneBone bone = scene_.Bone(i);
    out.Put(i == 0 ? "\n{\"name\":\"" : ",\n{\"name\":\"");
    out.Put(BoneName(bone.Kind, bone.Number).View());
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

BoneWalk GltfDocument::WalkTo(std::size_t bone) const {
  BoneWalk walk;
  if (bone >= scene_.BoneCount()) {
    return walk;
  }
  std::vector<std::size_t> ancestors;
  for (std::int64_t a = scene_.Parent(bone); a >= 0;
       a = scene_.Parent(static_cast<std::size_t>(a))) {
    ancestors.push_back(static_cast<std::size_t>(a));
  }
  for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a) {
    walk.Enter(*a, scene_.Bone(*a));
  }
  return walk;
}

void GltfDocument::PutChildren(GltfOutput& out, std::size_t i, const SceneBone& bone) const {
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

void GltfDocument::WriteSkinsAndMeshes(GltfOutput& out) const {
  out.Put(",\n\"skins\":[");
  std::uint64_t accessor = 0;
  PutList(out, parts_.size(), [&](std::uint64_t p) {
    const SkinPart& part = parts_[p];
    out.Put("{\"inverseBindMatrices\":");
    out.PutNumber(accessor);
    out.Put(",\"joints\":[");
    bool first = true;
    for (std::uint32_t joint : part.Joints) {
      out.Put(first ? "" : ",");
      out.PutNumber(joint);
      first = false;
    }
    out.Put("]}");
    accessor += AccessorsOf(part);
  });
  out.Put("],\n\"meshes\":[");
  accessor = 0;
  PutList(out, parts_.size(), [&](std::uint64_t p) {
    const SkinPart& part = parts_[p];
    out.Put("{\"name\":\"object01\",\"primitives\":[{\"attributes\":{\"JOINTS_0\":");
    out.PutNumber(accessor + 2);
    out.Put(",\"POSITION\":");
    out.PutNumber(accessor + 1);
    out.Put(",\"WEIGHTS_0\":");
    out.PutNumber(accessor + 3);
    if (HasQuads(part)) {
      out.Put("},\"indices\":");
      out.PutNumber(accessor + 4);
      out.Put(",\"mode\":4}]}");
    } else {
      // Rows that no quad joins are points.
      out.Put("},\"mode\":0}]}");
    }
    accessor += AccessorsOf(part);
  });
  out.Put("]");
}

void GltfDocument::WriteAnimation(GltfOutput& out) const {
  std::uint64_t firstAccessor = 0;
  for (const SkinPart& part : parts_) {
    firstAccessor += AccessorsOf(part);
  }
  out.Put(",\n\"animations\":[{\"name\":\"WaveIHope\",\"channels\":[");
  if (out.Counting() && channelBytes_ != 0) {
    out.AddCount(channelBytes_);
  } else {
    WriteChannels(out);
  }
  out.Put("],\n\"samplers\":[");
  PutList(out, samplers_.size(), [&](std::uint64_t c) {
    out.Put("{\"input\":");
    out.PutNumber(firstAccessor + samplers_[c].Input);
    out.Put(",\"interpolation\":\"LINEAR\",\"output\":");
    out.PutNumber(firstAccessor + inputBones_.size() + samplers_[c].Output);
    out.Put("}");
  });
  out.Put("],\n\"extras\":{\"frames\":");
  out.PutNumber(scene_.FrameCount());
  out.Put(",\"framesPerSecond\":");
  out.PutNumber(settings_.FramesPerSecond);
  out.Put("}}]");
}

void GltfDocument::WriteChannels(GltfOutput& out) const {
  std::size_t bone = 0;
  PutList(out, channels_, [&](std::uint64_t) {
    while (!Keyed(bone)) {
      ++bone;
    }
    out.Put("{\"sampler\":");
    out.PutNumber(samplerOf_[bone]);
    out.Put(",\"target\":{\"node\":");
    out.PutNumber(bone++);
    out.Put(",\"path\":\"rotation\"}}");
  });
}

void GltfDocument::WriteAccessors(GltfOutput& out) const {
  out.Put(",\n\"accessors\":[");
  std::uint64_t view = 0;
  std::uint64_t written = 0;
  const auto next = [&] { out.Put(written++ == 0 ? "\n" : ",\n"); };
  for (const SkinPart& part : parts_) {
    const std::uint64_t vertices = part.Vertices.size();
    next();
    PutAccessor(out, view, 0, kFloat, part.Joints.size());
    out.Put(",\"type\":\"MAT4\"}");
    next();
    PutAccessor(out, view + 1, 0, kFloat, vertices);
    out.Put(",\"max\":");
    PutFloats(out, {part.Max[0], part.Max[1], part.Max[2]});
    out.Put(",\"min\":");
    PutFloats(out, {part.Min[0], part.Min[1], part.Min[2]});
    out.Put(",\"type\":\"VEC3\"}");
    next();
    PutAccessor(out, view + 2, 0, kUnsignedShort, vertices);
    out.Put(",\"type\":\"VEC4\"}");
    next();
    PutAccessor(out, view + 2, 8, kFloat, vertices);
    out.Put(",\"type\":\"VEC4\"}");
    if (HasQuads(part)) {
      next();
      PutAccessor(out, view + 3, 0, kUnsignedInt,
                  static_cast<std::uint64_t>(part.QuadEnd - part.QuadBegin) * 6);
      out.Put(",\"type\":\"SCALAR\"}");
    }
    view += ViewsOf(part);
  }
  std::uint64_t key = 0;
  for (std::uint32_t bone : inputBones_) {
    const BoneKeys keys = scene_.Keys(bone);
    next();
    PutAccessor(out, view, key * 4, kFloat, keys.size());
    out.Put(",\"max\":");
    PutFloats(out, {KeyTime(keys[keys.size() - 1].Frame, settings_.FramesPerSecond)});
    out.Put(",\"min\":");
    PutFloats(out, {KeyTime(keys[0].Frame, settings_.FramesPerSecond)});
    out.Put(",\"type\":\"SCALAR\"}");
    key += keys.size();
  }
  key = 0;
  for (std::uint32_t bone : outputBones_) {
    const std::size_t count = scene_.Keys(bone).size();
    next();
    PutAccessor(out, view + 1, key * 16, kFloat, count);
    out.Put(",\"type\":\"VEC4\"}");
    key += count;
  }
  out.Put("]");
}

void GltfDocument::WriteBufferViews(GltfOutput& out) const {
  out.Put(",\n\"bufferViews\":[");
  std::uint64_t offset = 0;
  std::uint64_t written = 0;
  const auto view = [&](std::uint64_t length, std::uint64_t stride, std::uint32_t target) {
    out.Put(written++ == 0 ? "\n" : ",\n");
    PutView(out, offset, length, stride, target);
    offset += length;
  };
  for (const SkinPart& part : parts_) {
    const PartSizes sizes = SizesOf(part);
    view(sizes.Matrices, 0, 0);
    view(sizes.Positions, 0, kArrayBuffer);
    view(sizes.Skin, kSkinStride, kArrayBuffer);
    if (HasQuads(part)) {
      view(sizes.Indices, 0, kElementArrayBuffer);
    }
  }
  if (channels_ != 0) {
    view(inputKeys_ * 4, 0, 0);
    view(outputKeys_ * 16, 0, 0);
  }
  out.Put("]");
}

void GltfDocument::WriteBinary(GltfOutput& out) const {
  for (const SkinPart& part : parts_) {
    PutInOrder(out, settings_.Threads, PiecesOf(part.Joints.size()),
               [&](std::size_t piece, GltfOutput& to) {
                 WriteMatrices(to, part, piece * piece_, (piece + 1) * piece_);
               });
    WriteVertices(out, part);
  }
  WriteKeys(out);
}

void GltfDocument::WriteMatrices(GltfOutput& out, const SkinPart& part, std::size_t first,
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
    // The inverse of the bone's rest place: the inverse rotation, then the origin taken back.
    const Quat inverse{-place.Rotation.X, -place.Rotation.Y, -place.Rotation.Z, place.Rotation.W};
    PackedBytes<64> matrix;
    for (const Vec3& axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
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

void GltfDocument::WriteVertices(GltfOutput& out, const SkinPart& part) const {
  for (std::uint32_t v : part.Vertices) {
    const Vec3 point = surface_.Point(v);
    PackedBytes<12> position;
    position.F32(static_cast<float>(point.X));
    position.F32(static_cast<float>(point.Y));
    position.F32(static_cast<float>(point.Z));
    out.Put(position);
  }
  PutInOrder(out, settings_.Threads, PiecesOf(part.Vertices.size()),
             [&](std::size_t piece, GltfOutput& to) {
               WriteSkin(to, part, piece * piece_, (piece + 1) * piece_);
             });
  for (std::int64_t q = part.QuadBegin; q < part.QuadEnd; ++q) {
    const std::array<std::int64_t, 4> quad = surface_.Quad(q);
    const std::array<std::uint32_t, 4> index = {
        part.VertexIndex(quad[0]), part.VertexIndex(quad[1]), part.VertexIndex(quad[2]),
        part.VertexIndex(quad[3])};
    // Two triangles that keep the quad's winding.
    PackedBytes<24> triangles;
    for (const std::size_t corner : {0UL, 1UL, 2UL, 0UL, 2UL, 3UL}) {
      triangles.U32(index[corner]);
    }
    out.Put(triangles);
  }
}

void GltfDocument::WriteSkin(GltfOutput& out, const SkinPart& part, std::size_t first,
                             std::size_t end) const {
  const auto stop = part.Vertices.At(end);
  for (auto v = part.Vertices.At(first); v != stop; ++v) {
    const VertexWeights weights = surface_.Weights(*v);
    // Unused slots name joint 0 with weight 0.
    PackedBytes<VertexWeights::kMax * 6> skin;
    for (std::size_t k = 0; k < VertexWeights::kMax; ++k) {
      skin.U16(static_cast<std::uint16_t>(k < weights.Count ? part.JointIndex(weights.Bones[k].Bone)
                                                            : 0));
    }
    for (float weight : FloatWeights(weights)) {
      skin.F32(weight);
    }
    out.Put(skin);
  }
}

void GltfDocument::WriteKeys(GltfOutput& out) const {
  for (std::uint32_t bone : inputBones_) {
    const BoneKeys keys = scene_.Keys(bone);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      out.PutF32(KeyTime(keys[k].Frame, settings_.FramesPerSecond));
    }
  }
  for (std::uint32_t bone : outputBones_) {
    const Quat rest = scene_.Bone(bone).Rest;
    const BoneKeys keys = scene_.Keys(bone);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const Quat q = Normalized(rest * AboutX(keys[k].Degrees));
      for (double value : {q.X, q.Y, q.Z, q.W}) {
        out.PutF32(static_cast<float>(value) + 0.0F);
      }
    }
  }
}

}  // namespace wakegen
