/*
 * Settles what the document's writers later look up: the root bones, the rows' height range, the
 * skins, the shared keys and the buffer's views and accessors. Splitting the surface fills only
 * `Parts`, sharing the keys only `Keys` and `ChannelBytes`, so the two can run beside each other;
 * the layout reads both results and comes after them. Accessors are numbered as they are added, so
 * the parts must be planned before the animation. Separately, a .glb's least size is checked from
 * counts alone.
 */
#include "gltf/GltfPlan.h"

#include <algorithm>

#include "gltf/GlbContainer.h"
#include "gltf/GltfJson.h"
#include "gltf/GltfNodes.h"
#include "gltf/GroundFrame.h"
#include "output/WorkerThread.h"

namespace wakegen {

namespace {

bool HasQuads(const SkinPart& part) { return part.QuadEnd > part.QuadBegin; }

// Each part: its joints' inverse bind matrices, its vertices' attributes, its triangles.
void PlanParts(GltfPlan& plan) {
  const GroundFrame frame(plan.Settings.Upright);
  for (std::uint32_t p = 0; p < plan.Parts.size(); ++p) {
    const SkinPart& part = plan.Parts[p];
    const std::uint64_t vertices = part.Vertices.size();
    PartAccessors accessors;
    const std::uint32_t matrices =
        plan.Layout.AddView(ViewContent::Matrices, p, 0, part.Joints.size() * kMatrixBytes, 0, 0);
    accessors.Matrices = plan.Layout.AddAccessor({matrices, kFloat, 0, part.Joints.size(), "MAT4"});
    // Neighbouring attributes of the same group share one interleaved view: the first inner loop
    // finds the group's end and sums its stride, the second moves `k` on, so this loop has no step
    // of its own. Groups 0, 0, 1 give a view of two attributes, then a view of one.
    for (std::size_t k = 0; k < kAttributeCount;) {
      const std::uint32_t group = kVertexAttributes[k].Group;
      std::size_t end = k;
      std::uint32_t stride = 0;
      for (; end < kAttributeCount && kVertexAttributes[end].Group == group; ++end) {
        stride += kVertexAttributes[end].Bytes;
      }
      // glTF needs a stride where several accessors share a vertex view; a lone attribute is
      // tightly packed and gets 0.
      const std::uint32_t view =
          plan.Layout.AddView(ViewContent::Vertices, p, group, vertices * stride,
                              end - k > 1 ? stride : 0, kArrayBuffer);
      for (std::uint32_t offset = 0; k < end; ++k) {
        const VertexAttribute& attribute = kVertexAttributes[k];
        Accessor accessor{view, attribute.ComponentType, offset, vertices, attribute.Type};
        if (attribute.Bounded) {
          // The rest bounds, turned as the positions are.
          const GroundFrame::Bounds bounds = frame.Turned(GroundFrame::Bounds{part.Min, part.Max});
          accessor.Bounds = 3;
          accessor.Min = bounds.Min;
          accessor.Max = bounds.Max;
        }
        accessors.Attributes[k] = plan.Layout.AddAccessor(accessor);
        offset += attribute.Bytes;
      }
    }
    if (HasQuads(part)) {
      const std::uint64_t indices =
          static_cast<std::uint64_t>(part.QuadEnd - part.QuadBegin) * kIndicesPerQuad;
      const std::uint32_t view = plan.Layout.AddView(ViewContent::Indices, p, 0,
                                                     indices * kIndexBytes, 0, kElementArrayBuffer);
      accessors.Indices = plan.Layout.AddAccessor({view, kUnsignedInt, 0, indices, "SCALAR"});
    }
    plan.Accessors.push_back(accessors);
  }
}

// The animation: every shared list of key times, then every shared list of rotations.
void PlanAnimation(const WakeScene& scene, GltfPlan& plan) {
  const SharedKeys& shared = plan.Keys;
  // Taken before any key accessor is added and before the early return, so both numbers are set
  // even without channels. The rotations start one accessor per input bone later.
  plan.FirstKeyTimes = static_cast<std::uint32_t>(plan.Layout.Accessors().size());
  plan.FirstKeyRotations =
      plan.FirstKeyTimes + static_cast<std::uint32_t>(shared.InputBones.size());
  if (shared.Channels == 0) {
    return;
  }
  const std::int32_t fps = plan.Settings.FramesPerSecond;
  const std::uint32_t times =
      plan.Layout.AddView(ViewContent::KeyTimes, 0, 0, shared.InputKeys * 4, 0, 0);
  std::uint64_t key = 0;
  for (const std::uint32_t bone : shared.InputBones) {
    const ChannelKeys keys(scene, bone);
    // `key` counts the keys of the lists before this one: after a first list of 5 keys, the second
    // starts at byte 20.
    Accessor accessor{times, kFloat, key * 4, keys.size(), "SCALAR", 1};
    accessor.Min[0] = KeyTime(keys.FirstFrame(), fps);
    accessor.Max[0] = KeyTime(keys.EndFrame(), fps);
    plan.Layout.AddAccessor(accessor);
    key += keys.size();
  }
  const std::uint32_t rotations =
      plan.Layout.AddView(ViewContent::KeyRotations, 0, 0, shared.OutputKeys * 16, 0, 0);
  key = 0;
  for (const std::uint32_t bone : shared.OutputBones) {
    const std::size_t count = ChannelKeys(scene, bone).size();
    plan.Layout.AddAccessor({rotations, kFloat, key * 16, count, "VEC4"});
    key += count;
  }
}

}  // namespace

GltfPlan PlanGltf(const WakeScene& scene, const GltfSettings& settings) {
  GltfPlan plan;
  plan.Settings = settings;
  const std::size_t bones = scene.BoneCount();
  for (std::size_t i = 0; i < bones; ++i) {
    if (scene.Parent(i) < 0) {
      plan.Roots.push_back(static_cast<std::uint32_t>(i));
    }
  }
  const WakeSurface surface = scene.Surface();
  for (std::size_t r = 0; r < surface.Rows().size(); ++r) {
    const double height = surface.Point(static_cast<std::int64_t>(r) * surface.RowLength()).Y;
    // The first row seeds the range: compared with the initial 0 instead, rows at heights 5 to 9
    // would get a lowest of 0.
    plan.LowestRow = r == 0 ? height : std::min(plan.LowestRow, height);
    plan.HighestRow = r == 0 ? height : std::max(plan.HighestRow, height);
  }

  // Splitting the surface takes as long as sharing the keys: it runs on a thread of its own,
  // given worker threads.
  const auto split = [&] {
    // An empty surface leaves `Parts` empty. The test on the thread count below keeps 0 - 1 from
    // wrapping round to a huge number.
    if (surface.VertexCount() > 0) {
      plan.Parts = SplitIntoSkins(surface, bones, settings.JointLimit,
                                  settings.WorkerThreads > 1 ? settings.WorkerThreads - 1 : 0);
    }
  };
  const auto shareKeys = [&] {
    plan.Keys = ShareKeys(scene, settings.WorkerThreads);
    plan.ChannelBytes = MeasureChannels(plan.Keys, bones);
  };
  if (settings.WorkerThreads > 1) {
    WorkBeside splitting(split);
    shareKeys();
    // `Parts` must be complete before PlanParts reads it.
    splitting.Join();
  } else {
    shareKeys();
    split();
  }
  PlanParts(plan);
  PlanAnimation(scene, plan);
  return plan;
}

void CheckGlbCanHold(const GltfCounts& counts) {
  // Both arguments are least sizes, the JSON's and then the binary data's, so passing here does
  // not prove that the finished document fits.
  CheckGlbCanHold(LeastBoneNodeBytes(counts.Nodes, counts.Parents),
                  counts.Vertices * kVertexBytes + counts.Quads * kIndicesPerQuad * kIndexBytes);
}

}  // namespace wakegen
