#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "gltf/BoneSamplers.h"
#include "gltf/BoneWalk.h"
#include "gltf/BufferLayout.h"
#include "gltf/GltfContents.h"
#include "gltf/SkinParts.h"
#include "output/DocumentFormat.h"
#include "scene/WakeScene.h"

namespace wakegen {

class GltfStream;
class TextStream;
class VertexSource;

// How a glTF document is written.
struct GltfSettings {
  DocumentFormat Format = DocumentFormat::Glb;  // Glb or Gltf
  std::int32_t FramesPerSecond = kDefaultFramesPerSecond;
  std::uint32_t JointLimit = 65536;  // joints a skin may hold: JOINTS_0 numbers them in 16 bits
  std::size_t Threads = 6;           // threads making pieces of the document beside the writing one
  // The wake as the rig holds it (spine along +Y, ripples along Z) instead of lying on the
  // ground plane of a Y-up scene (spine along -Z, ripples along +Y).
  bool Upright = false;
};

// The wake as a glTF 2.0 document: a node per bone of the figure (the document's names, rest
// translations and rotations) under the root node "wake", which lays the rig on the ground
// plane; the surface as the skinned mesh "object01" (split into several skins and meshes where
// one skin would need too many joints) with normals, texture coordinates and the material
// "wake"; and the animation "WaveIHope" ("WaveIHope-loop" for a loop) with a rotation channel
// per keyed bone, lasting the frame count.
//
// Everything is planned first, so that every length is known before the first byte; then the
// JSON and the binary data are written front to back in one pass without being held in memory.
class GltfDocument {
 public:
  GltfDocument(const WakeScene& scene, const GltfSettings& settings);

  // The bytes of the whole file.
  std::uint64_t FileBytes() const { return fileBytes_; }
  // Writes the whole document to `out`; the caller closes it.
  void Write(TextStream& out) const;

  const std::vector<SkinPart>& Parts() const { return parts_; }

 private:
  // Whether the JSON is written or measured: measuring leaves out the bone nodes and the
  // channels, whose lengths are measured beside the surface's split.
  enum class JsonPass { Measure, Write };
  std::size_t PiecesOf(std::size_t items) const { return (items + piece_ - 1) / piece_; }
  bool Keyed(std::size_t bone) const { return samplerOf_[bone] != BoneSamplers::kNone; }
  // The keys of bone `bone`'s channel (it has one) as the document holds them.
  ChannelKeys Channel(std::size_t bone) const {
    return ChannelKeys(scene_.Keys(bone), scene_.FrameCount());
  }
  void ShareKeys();
  void PlanBuffer();

  void WriteJson(GltfStream& out, JsonPass pass) const;
  // Fails the write when the JSON written is not as long as planned (the .glb's header says so).
  void CheckJsonLength(std::uint64_t written) const;
  void WriteNodes(GltfStream& out, JsonPass pass) const;
  void PutBoneNodes(GltfStream& out) const;
  void WriteBoneNodes(GltfStream& out, std::size_t first, std::size_t end) const;
  BoneWalk WalkTo(std::size_t bone) const;
  // Places every kSpineMark'th spine bone, from which WalkTo starts.
  void MarkSpine();
  void WriteChannels(GltfStream& out) const;
  // The channels of bones `first` .. `end` - 1.
  void WriteChannelRange(GltfStream& out, std::size_t first, std::size_t end) const;
  void PutChildren(GltfStream& out, std::size_t i, const SceneBone& bone) const;
  void WriteSkinsAndMeshes(GltfStream& out) const;
  void WriteAnimation(GltfStream& out, JsonPass pass) const;
  void WriteAccessors(GltfStream& out) const;
  void WriteBufferViews(GltfStream& out) const;
  void WriteBinary(GltfStream& out) const;
  // The joints, vertices or quads of a view (none for the keys' views), how many of them a
  // piece of it holds, the pieces its bytes are made in (at least one), and one piece's bytes.
  std::size_t ItemsInView(const BufferView& view) const;
  std::size_t ItemsPerPiece(const BufferView& view) const;
  std::size_t PiecesInView(const BufferView& view) const;
  void WriteViewPiece(GltfStream& out, const BufferView& view, std::size_t piece) const;
  void WriteMatrices(GltfStream& out, const SkinPart& part, std::size_t first,
                     std::size_t end) const;
  void WriteVertexGroup(GltfStream& out, const SkinPart& part, std::uint32_t group,
                        std::size_t first, std::size_t end) const;
  // Puts one vertex's bytes of one attribute.
  void PutVertexValue(GltfStream& out, VertexValue value, const SkinPart& part,
                      VertexSource& vertex) const;
  // The triangles of the part's quads `first` .. `end` - 1, counted from its first.
  void WriteTriangles(GltfStream& out, const SkinPart& part, std::int64_t first,
                      std::int64_t end) const;
  void WriteKeyTimes(GltfStream& out) const;
  void WriteKeyRotations(GltfStream& out) const;

  const WakeScene& scene_;
  WakeSurface surface_;
  GltfSettings settings_;
  std::vector<SkinPart> parts_;
  std::vector<std::uint32_t> roots_;  // bones without a parent
  // The rest heights of the surface's rows: the range the texture spans along the spine.
  double lowestRow_ = 0;
  double highestRow_ = 0;
  // Bones with the same key frames share one times accessor, bones with the same rest turn
  // and angles one rotations accessor, and channels with both the same one sampler: the two
  // threads of a pair, and every chain's bones after the first, repeat each other's keys.
  struct Sampler {
    std::uint32_t Input, Output;
  };
  BoneSamplers samplerOf_;
  std::vector<Sampler> samplers_;
  std::vector<std::uint32_t> inputBones_;   // a bone whose key frames each times accessor holds
  std::vector<std::uint32_t> outputBones_;  // a bone whose rotations each rotations accessor holds
  std::uint64_t channels_ = 0;
  std::size_t firstKeyedBone_ = 0;  // the bone of the first channel
  std::uint64_t inputKeys_ = 0;     // values in all times accessors
  std::uint64_t outputKeys_ = 0;    // values in all rotations accessors
  BufferLayout layout_;
  std::vector<PartAccessors> partAccessors_;
  std::uint32_t firstKeyTimes_ = 0;      // the accessor of the first bone in inputBones_
  std::uint32_t firstKeyRotations_ = 0;  // the accessor of the first bone in outputBones_
  std::uint64_t jsonBytes_ = 0;
  // Bones, joints or vertices in one piece of a section made beside the others.
  std::size_t piece_ = 1024;
  // The rest places of spine bones 0, kSpineMark, 2 kSpineMark, ...: a walk to any bone starts
  // at most kSpineMark - 1 spine bones above its chain, however long the spine.
  static constexpr std::int64_t kSpineMark = 64;
  std::vector<BoneWalk::Step> spineMarks_;
  // The texts that need no skin part, measured while the surface is split (the channels'
  // while the keys are shared).
  std::uint64_t boneNodeBytes_ = 0;
  std::uint64_t channelBytes_ = 0;
  std::uint64_t fileBytes_ = 0;
};

}  // namespace wakegen
