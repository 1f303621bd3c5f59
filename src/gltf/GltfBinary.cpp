#include "gltf/GltfBinary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "gltf/BonePlaces.h"
#include "gltf/GltfStream.h"
#include "gltf/GroundFrame.h"
#include "gltf/PiecesInOrder.h"
#include "skeleton/Thread.h"

namespace wakegen {

namespace {

// Whether two quaternions are the same to the bit (so that what is made from one is the other's).
bool SameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }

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

// Writes the views' pieces: which items a view's piece holds, and their bytes.
class BinaryWriter {
 public:
  explicit BinaryWriter(const GltfSource& source)
      : source_(source),
        scene_(source.Scene),
        plan_(source.Plan),
        surface_(source.Scene.Surface()),
        frame_(source.Plan.Settings.Upright) {}

  // The pieces a view's bytes are made in (at least one).
  std::size_t PiecesInView(const BufferView& view) const {
    const std::size_t per = ItemsPerPiece(view);
    return std::max<std::size_t>(1, (ItemsInView(view) + per - 1) / per);
  }

  void WriteViewPiece(GltfStream& out, const BufferView& view, std::size_t piece) const {
    const std::size_t per = ItemsPerPiece(view);
    const std::size_t first = piece * per;
    const std::size_t end = std::min(ItemsInView(view), first + per);
    switch (view.Content) {
      case ViewContent::Matrices:
        WriteMatrices(out, plan_.Parts[view.Part], first, end);
        break;
      case ViewContent::Vertices:
        WriteVertexGroup(out, plan_.Parts[view.Part], view.Group, first, end);
        break;
      case ViewContent::Indices:
        WriteTriangles(out, plan_.Parts[view.Part], static_cast<std::int64_t>(first),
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

 private:
  // The joints, vertices or quads of a view (none for the keys' views).
  std::size_t ItemsInView(const BufferView& view) const {
    switch (view.Content) {
      case ViewContent::Matrices:
        return plan_.Parts[view.Part].Joints.size();
      case ViewContent::Vertices:
        return plan_.Parts[view.Part].Vertices.size();
      case ViewContent::Indices:
        return static_cast<std::size_t>(plan_.Parts[view.Part].QuadEnd -
                                        plan_.Parts[view.Part].QuadBegin);
      case ViewContent::KeyTimes:
      case ViewContent::KeyRotations:
        break;
    }
    return 0;
  }

  std::size_t ItemsPerPiece(const BufferView& view) const {
    // A piece fills about the room its thread's buffer has, so that views of small items are
    // handed over in as few pieces as those of large ones.
    const std::size_t items = ItemsInView(view);
    const std::uint64_t itemBytes =
        items == 0 ? 1 : std::max<std::uint64_t>(1, view.Length / items);
    return std::max<std::size_t>(source_.Places.Piece(),
                                 static_cast<std::size_t>(kPieceRoom / itemBytes));
  }

  void WriteMatrices(GltfStream& out, const SkinPart& part, std::size_t first,
                     std::size_t end) const {
    // The walk starts with the ancestors of the first joint and runs to the last.
    auto joint = part.Joints.At(first);
    const auto stop = part.Joints.At(end);
    if (joint == stop) {
      return;
    }
    const std::array<Vec3, 3> axes = frame_.AxesTurnedBack();
    // The columns of the last rotation: the bones of a chain all have its first bone's.
    std::optional<Quat> columnsOf;
    std::array<float, 9> columns{};
    BoneWalk walk = source_.Places.WalkTo(*joint);
    for (std::size_t i = *joint; joint != stop; ++i) {
      const SceneBone bone = scene_.Bone(i);
      if (*joint != i && bone.Kind == BoneKind::Thread && bone.Link == 0) {
        // A chain holds only its own bones: one without a joint of the part is passed over.
        const std::size_t chain =
            scene_.Threads()[static_cast<std::size_t>(bone.Thread)].BoneCount();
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
      // The inverse of the bone's rest place: the inverse rotation, then the origin taken
      // back; in the document's frame the place is turned, which turns the columns and leaves
      // the origin's way back.
      const Quat inverse{-place.Rotation.X, -place.Rotation.Y, -place.Rotation.Z, place.Rotation.W};
      if (!columnsOf.has_value() || !SameBits(*columnsOf, inverse)) {
        for (std::size_t c = 0; c < axes.size(); ++c) {
          const Vec3 column = Rotate(inverse, axes[c]);
          columns[3 * c] = static_cast<float>(column.X);
          columns[3 * c + 1] = static_cast<float>(column.Y);
          columns[3 * c + 2] = static_cast<float>(column.Z);
        }
        columnsOf = inverse;
      }
      PackedBytes<64> matrix;
      for (std::size_t c = 0; c < axes.size(); ++c) {
        matrix.F32(columns[3 * c]);
        matrix.F32(columns[3 * c + 1]);
        matrix.F32(columns[3 * c + 2]);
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

  void WriteVertexGroup(GltfStream& out, const SkinPart& part, std::uint32_t group,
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

  // Puts one vertex's bytes of one attribute.
  void PutVertexValue(GltfStream& out, VertexValue value, const SkinPart& part,
                      VertexSource& vertex) const {
    switch (value) {
      case VertexValue::Position: {
        const Vec3 point = frame_.Turned(vertex.Point());
        PackedBytes<12> position;
        position.F32(static_cast<float>(point.X));
        position.F32(static_cast<float>(point.Y));
        position.F32(static_cast<float>(point.Z));
        out.Put(position);
        break;
      }
      case VertexValue::Normal: {
        // The sheet lies flat at rest, its top towards the rig's +Z (the way the ripples
        // rise), and every triangle is wound to face it.
        PackedBytes<12> normal;
        for (const float component : frame_.Turned(0.0F, 0.0F, 1.0F)) {
          normal.F32(component);
        }
        out.Put(normal);
        break;
      }
      case VertexValue::TexCoord: {
        // Along the thread from the spine (0) to the tip (1); along the spine from the lowest
        // row (0) to the highest (1).
        const std::int64_t rowLength = surface_.RowLength();
        const std::int64_t along = static_cast<std::int64_t>(vertex.Index()) % rowLength;
        const double span = plan_.HighestRow - plan_.LowestRow;
        PackedBytes<8> texCoord;
        texCoord.F32(rowLength > 1 ? static_cast<float>(static_cast<double>(along) /
                                                        static_cast<double>(rowLength - 1))
                                   : 0.0F);
        texCoord.F32(span > 0 ? static_cast<float>((vertex.Point().Y - plan_.LowestRow) / span)
                              : 0.0F);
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
        for (const float weight : FloatWeights(vertex.Weights())) {
          weights.F32(weight);
        }
        out.Put(weights);
        break;
      }
    }
  }

  // The triangles of the part's quads `first` .. `end` - 1, counted from its first.
  void WriteTriangles(GltfStream& out, const SkinPart& part, std::int64_t first,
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

  void WriteKeyTimes(GltfStream& out) const {
    for (const std::uint32_t bone : plan_.Keys.InputBones) {
      const ChannelKeys keys(scene_, bone);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        out.PutF32(KeyTime(keys[k].Frame, plan_.Settings.FramesPerSecond));
      }
    }
  }

  void WriteKeyRotations(GltfStream& out) const {
    for (const std::uint32_t bone : plan_.Keys.OutputBones) {
      const Quat rest = scene_.Bone(bone).Rest;
      const ChannelKeys keys(scene_, bone);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const Quat q = Normalized(rest * AboutX(keys[k].Degrees));
        for (const double value : {q.X, q.Y, q.Z, q.W}) {
          out.PutF32(static_cast<float>(value) + 0.0F);
        }
      }
    }
  }

  const GltfSource& source_;
  const WakeScene& scene_;
  const GltfPlan& plan_;
  WakeSurface surface_;
  GroundFrame frame_;
};

}  // namespace

void WriteBinary(GltfStream& out, const GltfSource& source) {
  // The views' pieces are one section, so that the threads go on from one view to the next
  // without waiting for the writer to empty them at every view's end.
  const BinaryWriter writer(source);
  const std::vector<BufferView>& views = source.Plan.Layout.Views();
  std::vector<std::size_t> firstPiece;
  firstPiece.reserve(views.size() + 1);
  std::size_t pieces = 0;
  for (const BufferView& view : views) {
    firstPiece.push_back(pieces);
    pieces += writer.PiecesInView(view);
  }
  firstPiece.push_back(pieces);
  const std::uint64_t start = out.Size();
  std::size_t placing = 0;  // the view of the pieces being placed
  PutInOrder(
      out, source.Plan.Settings.WorkerThreads, pieces,
      [&](std::size_t piece, GltfStream& to) {
        const auto view = static_cast<std::size_t>(
            std::upper_bound(firstPiece.begin(), firstPiece.end(), piece) - firstPiece.begin() - 1);
        writer.WriteViewPiece(to, views[view], piece - firstPiece[view]);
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

}  // namespace wakegen
