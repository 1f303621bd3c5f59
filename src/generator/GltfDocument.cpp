/*
 * Turns a wake scene into a glTF 2.0 document, either one binary container or JSON text with its
 * buffer embedded as base64. The constructor splits the surface into skin parts, totals the buffer
 * bytes and runs the JSON writer once in counting mode, so the exact file size is known before
 * anything is written. Write then sends the same JSON to the stream, followed by the buffer.
 * Accessors, buffer views and buffer bytes are tied together only by their order: the parts first,
 * then the keyed bones, so the methods that write or number them must change together.
 */
#include "generator/GltfDocument.h"

#include <algorithm>
#include <array>
#include <limits>

#include "document/TextStream.h"
#include "generator/BoneWalk.h"
#include "generator/GlbContainer.h"
#include "generator/GltfOutput.h"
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
// WriteSkinsAndMeshes and WriteAnimation number accessors by adding up these counts, so they must
// equal what WriteAccessors writes for a part.
std::uint64_t AccessorsOf(const SkinPart& part) { return HasQuads(part) ? 5 : 4; }
// One fewer than the accessors, because joints and weights are interleaved in one view.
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

// A stride or target of 0 means the property is left out: tightly packed data, or data that is
// neither vertex attributes nor indices.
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
  // The object stays open: the caller adds any bounds and the type, then the closing brace.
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
  // Frame 30 at 24 frames per second gives 1.25. The bounds in WriteAccessors and the stored times
  // in WriteKeys both come through here, so they round to the same float.
  return static_cast<float>(static_cast<double>(frame) / framesPerSecond);
}

}  // namespace

GltfDocument::GltfDocument(const WakeScene& scene, const GltfSettings& settings)
    : scene_(scene), surface_(scene.Surface()), settings_(settings) {
  const std::size_t bones = scene.BoneCount();
  keyCounts_.reserve(bones);
  for (std::size_t i = 0; i < bones; ++i) {
    if (scene.Bone(i).Parent < 0) {
      roots_.push_back(static_cast<std::uint32_t>(i));
    }
    // A bone has a channel when the sequence writes its track and the track holds keys.
    const std::size_t count = scene.HasTrack(i) ? scene.Keys(i).size() : 0;
    keyCounts_.push_back(static_cast<std::uint8_t>(count));
    if (count != 0) {
      ++channels_;
      keys_ += count;
    }
  }

  // Without vertices parts_ stays empty, and the document has no skins, meshes or mesh nodes.
  if (surface_.VertexCount() > 0) {
    parts_ = SplitIntoSkins(surface_, bones, settings_.JointLimit);
  }
  for (const SkinPart& part : parts_) {
    const PartSizes sizes = SizesOf(part);
    binBytes_ += sizes.Matrices + sizes.Positions + sizes.Skin + sizes.Indices;
  }
  // Every key takes a 4-byte time and a 16-byte rotation: two bones with three keys each add 6 *
  // 20 = 120 bytes.
  binBytes_ += keys_ * (4 + 16);

  // The counting pass has no stream behind it. It must come after the parts, channels, keys and
  // binBytes_ are settled, since WriteJson reads them all and even the digits of a number change
  // the size.
  GltfOutput counter(nullptr, GltfOutput::Mode::Count);
  WriteJson(counter);
  jsonBytes_ = counter.Size();
  if (settings_.Format == DocumentFormat::Glb) {
    fileBytes_ = LayoutGlb(jsonBytes_, binBytes_).FileLength;
  } else {
    // Base64 turns each started group of 3 bytes into 4 characters, and the 5 is the closing text
    // that Write puts after it. A buffer of 100 bytes gives 34 * 4 + 5 = 141 on top of the JSON.
    fileBytes_ = jsonBytes_ + (binBytes_ + 2) / 3 * 4 + (binBytes_ == 0 ? 0 : 5);
  }
}

GltfDocument::PartSizes GltfDocument::SizesOf(const SkinPart& part) const {
  const std::uint64_t vertices = part.Vertices.size();
  // A matrix is 16 floats, a position 3 floats, and a quad two triangles of three 32-bit indices.
  // With 2 joints, 8 vertices and 1 quad the sizes are 128, 96, 192 and 24. All are multiples of
  // 4, so the views can follow each other without padding.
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
  // Two outputs take turns on the same stream here, so each is finished before the other puts
  // anything.
  raw.Finish();
  if (binBytes_ != 0) {
    GltfOutput base64(&out, GltfOutput::Mode::Base64);
    WriteBinary(base64);
    base64.Finish();
    // Closes what WriteJson left open: the URI string, the buffer, the buffers array and the
    // document. The constructor counts these 5 characters, so a change here must be made there
    // too.
    raw.Put("\"}]}\n");
    raw.Finish();
  }
}

// Runs once to count and once to write, and must give the same bytes both times, because the GLB
// layout and the file size rest on the counted length. Sections with nothing in them are left out,
// as glTF does not allow empty arrays.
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
      // WriteNodes puts the mesh nodes right after the bones, so part p is node bones + p.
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
      // Stops inside the open URI string; Write appends the base64 data and the closing text.
      return;
    }
    out.Put("}]");
  }
  out.Put("}\n");
}

void GltfDocument::WriteNodes(GltfOutput& out) const {
  out.Put(",\n\"nodes\":[");
  const std::size_t bones = scene_.BoneCount();
  // The walk carries state from bone to bone, so every bone is entered, in index order, even when
  // its translation turns out to be zero and is not written.
  BoneWalk walk;
  PutList(out, bones + parts_.size(), [&](std::uint64_t k) {
    if (k >= bones) {
      out.Put("{\"name\":\"object01\",\"mesh\":");
      // Mesh, skin and part share one index, so this number serves for both properties.
      out.PutNumber(k - bones);
      out.Put(",\"skin\":");
      out.PutNumber(k - bones);
      out.Put("}");
      return;
    }
    const auto i = static_cast<std::size_t>(k);
    const SceneBone bone = scene_.Bone(i);
    out.Put("{\"name\":\"");
    out.Put(scene_.Name(i).View());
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
  });
  out.Put("]");
}

void GltfDocument::PutChildren(GltfOutput& out, std::size_t i, const SceneBone& bone) const {
  // A chain's bones follow each other, each the child of the one before; a spine bone's
  // children are the chains hung under it, one after the other, then the next spine bone.
  const std::size_t bones = scene_.BoneCount();
  // The list is opened by the first child, so a bone without children gets no empty array.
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
    // The last link of a chain has no child.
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
      // Jumps over the whole chain to the next possible child. If spine bone 0 carries two chains
      // of 3 bones, the children are 1, 4 and then spine bone 7, which ends the list.
      c += scene_.Threads()[static_cast<std::size_t>(child.Thread)].BoneCount();
    }
  }
  if (any) {
    out.Put("]");
  }
}

void GltfDocument::WriteSkinsAndMeshes(GltfOutput& out) const {
  out.Put(",\n\"skins\":[");
  // Index of the current part's first accessor, its matrices. If the first part has quads, the
  // second starts at 5 and has its positions at 6.
  std::uint64_t accessor = 0;
  PutList(out, parts_.size(), [&](std::uint64_t p) {
    const SkinPart& part = parts_[p];
    out.Put("{\"inverseBindMatrices\":");
    out.PutNumber(accessor);
    out.Put(",\"joints\":[");
    for (std::size_t j = 0; j < part.Joints.size(); ++j) {
      out.Put(j == 0 ? "" : ",");
      // These are node indices; the vertices refer to a joint by its position in this list, not by
      // its node.
      out.PutNumber(part.Joints[j]);
    }
    out.Put("]}");
    accessor += AccessorsOf(part);
  });
  out.Put("],\n\"meshes\":[");
  // The second list goes over the same parts, so the numbering starts again.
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
  // The animation's accessors come after those of all parts.
  std::uint64_t firstAccessor = 0;
  for (const SkinPart& part : parts_) {
    firstAccessor += AccessorsOf(part);
  }
  out.Put(",\n\"animations\":[{\"name\":\"WaveIHope\",\"channels\":[");
  std::uint64_t channel = 0;
  std::size_t bone = 0;
  PutList(out, channels_, [&](std::uint64_t) {
    // The cursor lives across items and moves to the next keyed bone. The search ends because
    // channels_ counts exactly the bones that have keys.
    while (!Keyed(bone)) {
      ++bone;
    }
    out.Put("{\"sampler\":");
    out.PutNumber(channel++);
    out.Put(",\"target\":{\"node\":");
    out.PutNumber(bone++);
    out.Put(",\"path\":\"rotation\"}}");
  });
  out.Put("],\n\"samplers\":[");
  PutList(out, channels_, [&](std::uint64_t c) {
    out.Put("{\"input\":");
    // Each channel has two accessors, times and then rotations. With 5 accessors for the parts,
    // channel 1 reads 7 and writes 8.
    out.PutNumber(firstAccessor + 2 * c);
    out.Put(",\"interpolation\":\"LINEAR\",\"output\":");
    out.PutNumber(firstAccessor + 2 * c + 1);
    out.Put("}");
  });
  out.Put("],\n\"extras\":{\"frames\":");
  out.PutNumber(scene_.FrameCount());
  out.Put(",\"framesPerSecond\":");
  out.PutNumber(settings_.FramesPerSecond);
  out.Put("}}]");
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
    // glTF requires bounds on positions, and on the key times further down.
    PutFloats(out, {part.Max[0], part.Max[1], part.Max[2]});
    out.Put(",\"min\":");
    PutFloats(out, {part.Min[0], part.Min[1], part.Min[2]});
    out.Put(",\"type\":\"VEC3\"}");
    next();
    PutAccessor(out, view + 2, 0, kUnsignedShort, vertices);
    out.Put(",\"type\":\"VEC4\"}");
    next();
    // Same view as the joints, starting 8 bytes in, after the four 16-bit joint numbers.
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
  // Keys of the bones already passed. All bones share one view for times and one for rotations, so
  // after a bone with 3 keys the next begins at bytes 12 and 48.
  std::uint64_t key = 0;
  for (std::size_t bone = 0; bone < scene_.BoneCount(); ++bone) {
    if (!Keyed(bone)) {
      continue;
    }
    const BoneKeys keys = scene_.Keys(bone);
    next();
    PutAccessor(out, view, key * 4, kFloat, keys.size());
    out.Put(",\"max\":");
    // The last key gives the maximum and the first the minimum, which relies on the keys being in
    // rising frame order.
    PutFloats(out, {KeyTime(keys[keys.size() - 1].Frame, settings_.FramesPerSecond)});
    out.Put(",\"min\":");
    PutFloats(out, {KeyTime(keys[0].Frame, settings_.FramesPerSecond)});
    out.Put(",\"type\":\"SCALAR\"}");
    next();
    PutAccessor(out, view + 1, key * 16, kFloat, keys.size());
    out.Put(",\"type\":\"VEC4\"}");
    key += keys.size();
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
    // The views lie end to end, so their order and lengths must match what WriteBinary puts out.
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
  if (keys_ != 0) {
    view(keys_ * 4, 0, 0);
    view(keys_ * 16, 0, 0);
  }
  out.Put("]");
}

// Must put out exactly binBytes_ bytes, in the order of WriteBufferViews.
void GltfDocument::WriteBinary(GltfOutput& out) const {
  for (const SkinPart& part : parts_) {
    WriteMatrices(out, part);
    WriteVertices(out, part);
  }
  WriteKeys(out);
}

// Writes one inverse bind matrix per joint, in the order of part.Joints. The part needs at least
// one joint, and its joints must be in rising order, since the loop only moves forward.
void GltfDocument::WriteMatrices(GltfOutput& out, const SkinPart& part) const {
  // The walk starts with the ancestors of the part's first joint and runs to its last.
  BoneWalk walk;
  std::vector<std::size_t> ancestors;
  for (std::int64_t a = scene_.Bone(part.Joints.front()).Parent; a >= 0;
       a = scene_.Bone(static_cast<std::size_t>(a)).Parent) {
    ancestors.push_back(static_cast<std::size_t>(a));
  }
  // Collected from the parent upwards, so entered in reverse: the root has to come first for each
  // place to build on its parent's.
  for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a) {
    walk.Enter(*a, scene_.Bone(*a));
  }
  auto joint = part.Joints.begin();
  for (std::size_t i = part.Joints.front(); joint != part.Joints.end(); ++i) {
    const SceneBone bone = scene_.Bone(i);
    if (*joint != i && bone.Kind == BoneKind::Thread && bone.Link == 0) {
      // A chain holds only its own bones: one without a joint of the part is passed over.
      const std::size_t chain = scene_.Threads()[static_cast<std::size_t>(bone.Thread)].BoneCount();
      if (*joint >= i + chain) {
        // With a chain of 6 bones at 10 and the next joint at 20, i becomes 15 and the loop's step
        // makes it 16, the first bone after the chain.
        i += chain - 1;
        continue;
      }
    }
    walk.Enter(i, bone);
    // A bone that is not a joint gets no matrix, but it had to be entered because later joints may
    // hang below it.
    if (*joint != i) {
      continue;
    }
    ++joint;
    const BoneWalk::Step& place = walk.Place();
    // The inverse of the bone's rest place: the inverse rotation, then the origin taken back.
    const Quat inverse{-place.Rotation.X, -place.Rotation.Y, -place.Rotation.Z, place.Rotation.W};
    for (const Vec3& axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
      // glTF stores matrices by column, so each turned axis is written as a column with a fourth
      // value of 0.
      const Vec3 column = Rotate(inverse, axis);
      out.PutF32(static_cast<float>(column.X));
      out.PutF32(static_cast<float>(column.Y));
      out.PutF32(static_cast<float>(column.Z));
      out.PutF32(0);
    }
    const Vec3 back = Rotate(inverse, -1.0 * place.Origin);
    // Adding 0.0F turns a negative zero into a plain zero.
    out.PutF32(static_cast<float>(back.X) + 0.0F);
    out.PutF32(static_cast<float>(back.Y) + 0.0F);
    out.PutF32(static_cast<float>(back.Z) + 0.0F);
    out.PutF32(1);
  }
}

void GltfDocument::WriteVertices(GltfOutput& out, const SkinPart& part) const {
  // All positions go out before any skin data, because they are separate views.
  for (std::uint32_t v : part.Vertices) {
    const Vec3 point = surface_.Point(v);
    out.PutF32(static_cast<float>(point.X));
    out.PutF32(static_cast<float>(point.Y));
    out.PutF32(static_cast<float>(point.Z));
  }
  for (std::uint32_t v : part.Vertices) {
    const VertexWeights weights = surface_.Weights(v);
    // Unused slots name joint 0 with weight 0.
    for (std::size_t k = 0; k < VertexWeights::kMax; ++k) {
      out.PutU16(static_cast<std::uint16_t>(
          k < weights.Count ? part.JointIndex(weights.Bones[k].Bone) : 0));
    }
    // There must be four joints and four weights per vertex, or the data no longer fits
    // kSkinStride.
    for (float weight : FloatWeights(weights)) {
      out.PutF32(weight);
    }
  }
  for (std::int64_t q = part.QuadBegin; q < part.QuadEnd; ++q) {
    const std::array<std::int64_t, 4> quad = surface_.Quad(q);
    // Two triangles that keep the quad's winding.
    for (const std::size_t corner : {0UL, 1UL, 2UL, 0UL, 2UL, 3UL}) {
      // A quad a, b, c, d becomes a, b, c and a, c, d, with surface vertices translated to their
      // positions within the part.
      out.PutU32(part.VertexIndex(quad[corner]));
    }
  }
}

void GltfDocument::WriteKeys(GltfOutput& out) const {
  // The times of all bones come first and the rotations follow in a second pass, matching the two
  // views.
  for (std::size_t bone = 0; bone < scene_.BoneCount(); ++bone) {
    if (Keyed(bone)) {
      const BoneKeys keys = scene_.Keys(bone);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        out.PutF32(KeyTime(keys[k].Frame, settings_.FramesPerSecond));
      }
    }
  }
  // A wave sets a handful of angles, so the few turned rest rotations are worked out once.
  struct Turned {
    Turn RestTurn;
    double Degrees;
    std::array<float, 4> Rotation;
  };
  std::vector<Turned> known;
  for (std::size_t bone = 0; bone < scene_.BoneCount(); ++bone) {
    if (!Keyed(bone)) {
      continue;
    }
    const SceneBone scene = scene_.Bone(bone);
    const BoneKeys keys = scene_.Keys(bone);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const double degrees = keys[k].Degrees;
      auto found = std::find_if(known.begin(), known.end(), [&](const Turned& t) {
        // Comparing angles exactly is enough, as a miss only costs a new calculation. Leaving Rest
        // out of the test relies on bones with equal RestTurn having equal Rest.
        return t.RestTurn == scene.RestTurn && t.Degrees == degrees;
      });
      if (found == known.end()) {
        // An animated rotation replaces the node's own in glTF, so the rest rotation has to be
        // multiplied in.
        const Quat q = Normalized(scene.Rest * AboutX(degrees));
        const Turned turned{scene.RestTurn,
                            degrees,
                            {static_cast<float>(q.X) + 0.0F, static_cast<float>(q.Y) + 0.0F,
                             static_cast<float>(q.Z) + 0.0F, static_cast<float>(q.W) + 0.0F}};
        // The limit keeps the linear search short; further rotations are written directly without
        // being remembered.
        if (known.size() < 64) {
          known.push_back(turned);
          // Taken afresh, because push_back may move the elements and invalidate older iterators.
          found = known.end() - 1;
        } else {
          for (float value : turned.Rotation) {
            out.PutF32(value);
          }
          // found is still the end iterator here, so the loop below must not be reached.
          continue;
        }
      }
      for (float value : found->Rotation) {
        out.PutF32(value);
      }
    }
  }
}

}  // namespace wakegen
