// Prints, as JSON for play.mjs, where the model puts a few chosen bones at each of their key
// frames: the joint (the bone's origin) and the tip, for the wake that wakegen-cli makes from the
// same options; and the surface's rest bounds. Positions are those of a Y-up scene, the rig
// turned -90 degrees about X to lie on the ground plane, or the rig's own with --upright. With
// --write PATH it also writes that wake's .glb itself, with --joint-limit N joints a skin at most,
// so that splitting the mesh into several skins can be played small.
//
// usage: wakegen_gltf_expect [--write PATH] [--joint-limit N] WAKEGEN-CLI-OPTIONS...
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "generator/Conversions.h"
#include "generator/WakeModel.h"
#include "gltf/GltfContents.h"
#include "gltf/GltfDocument.h"
#include "output/RunError.h"
#include "platform/MemoryFileSystem.h"
#include "skeleton/Thread.h"
#include "support/ScriptedHost.h"

namespace {

using namespace wakegen;

// The bones to check: the middle and last bones of the first two and the last placed threads,
// and the last spine bone.
std::vector<std::size_t> ChosenBones(const WakeScene& scene) {
  std::set<std::size_t> chosen;
  const auto placed = scene.PlacedThreads();
  for (std::size_t k = 0; k < placed.size(); ++k) {
    if (k >= 2 && k + 1 != placed.size()) {
      continue;
    }
    const Thread& thread = scene.Threads()[placed[k]];
    for (std::size_t link : {thread.BoneCount() / 2, thread.BoneCount() - 1}) {
      if (const auto bone = scene.FindBone(thread.BoneNumber(link))) {
        chosen.insert(*bone);
      }
    }
  }
  if (scene.SpineDivisions() >= 0) {
    chosen.insert(*scene.FindBone(scene.Bone(0).Number + scene.SpineDivisions()));
  }
  return {chosen.begin(), chosen.end()};
}

// The rig's point `p` in the document's scene: lying on the ground plane (the spine's +Y along
// -Z, the ripples' +Z along +Y) unless upright.
Vec3 Placed(const Vec3& p, bool upright) { return upright ? p : Vec3{p.X, p.Z, -p.Y}; }

void PutPoint(const Vec3& p) { std::printf("[%.17g,%.17g,%.17g]", p.X, p.Y, p.Z); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string writePath;
  std::uint32_t jointLimit = GltfSettings{}.JointLimit;
  for (std::size_t i = 0; i + 1 < args.size();) {
    if (args[i] == "--write") {
      writePath = args[i + 1];
    } else if (args[i] == "--joint-limit") {
      jointLimit = static_cast<std::uint32_t>(std::stoul(args[i + 1]));
    } else {
      ++i;
      continue;
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
  }
  const CliOptions options = ParseCommandLine(args);
  if (!options.Error.empty()) {
    std::fprintf(stderr, "wakegen_gltf_expect: %s\n", options.Error.c_str());
    return 2;
  }
  try {
    test::ScriptedHost host;
    host.Looped = options.Loop;
    for (const FieldInfo& field : kFields) {
      host.Set(field.Id, options.Text(field.Id));
    }
    const WakeScene scene = BuildWakeModel(host.Request(), options.FirstBone,
                                           StrictInteger(*options.Frames, kFrameCountName));
    if (!writePath.empty()) {
      auto disk = std::make_shared<MemoryDisk>();
      MemoryFileSystem files(disk);
      auto stream = files.CreateTextFile("out");
      GltfSettings settings;
      settings.FramesPerSecond = options.FramesPerSecond;
      settings.JointLimit = jointLimit;
      settings.Upright = options.Upright;
      const GltfDocument document(scene, settings);
      document.Write(*stream);
      stream->Close();
      std::ofstream(writePath, std::ios::binary) << disk->Files.at("out");
      std::fprintf(stderr, "%s: %zu skins\n", writePath.c_str(), document.Parts().size());
    }

    bool animated = false;
    for (std::size_t bone = 0; bone < scene.BoneCount(); ++bone) {
      animated = animated || (scene.HasTrack(bone) && !scene.Keys(bone).empty());
    }
    const WakeSurface surface = scene.Surface();
    Vec3 restMin;
    Vec3 restMax;
    std::set<double> rowHeights;
    for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
      const Vec3 rig = surface.Point(v);
      rowHeights.insert(rig.Y);
      const Vec3 p = Placed(rig, options.Upright);
      restMin = v == 0 ? p
                       : Vec3{std::min(restMin.X, p.X), std::min(restMin.Y, p.Y),
                              std::min(restMin.Z, p.Z)};
      restMax = v == 0 ? p
                       : Vec3{std::max(restMax.X, p.X), std::max(restMax.Y, p.Y),
                              std::max(restMax.Z, p.Z)};
    }
    std::printf("{\"fps\":%d,\"frames\":%d,\"animated\":%s,\"clip\":\"%s\",\"upright\":%s,",
                options.FramesPerSecond, scene.FrameCount(), animated ? "true" : "false",
                std::string(AnimationName(scene)).c_str(), options.Upright ? "true" : "false");
    // The texture spans the spine only where the rows lie at more than one height.
    std::printf("\"quads\":%lld,\"rowHeights\":%zu,\"restMin\":",
                static_cast<long long>(surface.QuadCount()), rowHeights.size());
    PutPoint(restMin);
    std::printf(",\"restMax\":");
    PutPoint(restMax);
    std::printf(",\"bones\":[");
    const char* boneSeparator = "\n";
    for (std::size_t bone : ChosenBones(scene)) {
      std::set<std::int32_t> frames = {0, std::max(scene.FrameCount(), 0)};
      const BoneKeys keys = scene.Keys(bone);
      for (std::size_t k = 0; k < keys.size(); ++k) {
        frames.insert(keys[k].Frame);
      }
      const SceneBone sceneBone = scene.Bone(bone);
      const std::string name(JointName(sceneBone.Kind, sceneBone.Number).View());
      std::printf("%s{\"name\":\"%s\",\"length\":%.17g,\"frames\":[", boneSeparator, name.c_str(),
                  scene.Bone(bone).Length);
      boneSeparator = ",\n";
      const char* frameSeparator = "";
      for (std::int32_t frame : frames) {
        const BonePose pose = scene.WorldPose(frame)[bone];
        std::printf("%s{\"frame\":%d,\"joint\":", frameSeparator, frame);
        PutPoint(Placed(pose.Origin, options.Upright));
        std::printf(",\"tip\":");
        PutPoint(Placed(pose.Tip, options.Upright));
        std::printf("}");
        frameSeparator = ",";
      }
      std::printf("]}");
    }
    std::printf("]}\n");
  } catch (const RunError& error) {
    std::fprintf(stderr, "wakegen_gltf_expect: %s\n", error.what());
    return 1;
  }
  return 0;
}
