// Time of the writers and the frame loops, with the document going nowhere, so that only the
// program's own work is measured. Each plain-loop benchmark is the baseline of its fast one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "animation/FrameLoop.h"
#include "generator/GenerationRun.h"
#include "generator/WakeBuild.h"
#include "generator/WakeModel.h"
#include "generator/WakeSummary.h"
#include "gltf/AnimationKeys.h"
#include "gltf/GltfPlan.h"
#include "gltf/SkinParts.h"
#include "output/CountingSink.h"

namespace {

using namespace wakegen;

class NowhereFileSystem : public FileSystemObject {
 public:
  std::shared_ptr<std::uint64_t> Bytes = std::make_shared<std::uint64_t>(0);
  std::unique_ptr<TextStream> CreateTextFile(const std::string&) override {
    return std::make_unique<TextStream>(std::make_unique<CountingSink>(Bytes));
  }
};

// Holds bare pointers and owns nothing, so the texts must outlive it; the string literals used
// below last for the whole program.
struct Texts {
  const char* SpineDivs;
  const char* SpineLength;
  const char* ThrDiv;
  const char* Speed;
  const char* Frames;
};
constexpr Texts kLarge = {"500", "1000", "200", "1", "5000"};
constexpr Texts kDefault = {"15", "20", "5", "5", "100"};

// What a run of `texts` reads, with the mesh or without.
RunRequest RequestOf(const Texts& texts, bool mesh = false) {
  RunRequest request;
  request.Texts[static_cast<std::size_t>(Field::SpineDivs)] = texts.SpineDivs;
  request.Texts[static_cast<std::size_t>(Field::SpineLength)] = texts.SpineLength;
  request.Texts[static_cast<std::size_t>(Field::ThrDiv)] = texts.ThrDiv;
  request.Texts[static_cast<std::size_t>(Field::ThrLen)] = "20";
  request.Texts[static_cast<std::size_t>(Field::Speed)] = texts.Speed;
  request.Settings.Mesh = mesh;
  return request;
}

class BenchHost : public RunHost {
 public:
  explicit BenchHost(const Texts& texts) : texts_(texts) {}
  std::optional<std::string> AskPath() override { return "nowhere"; }
  std::optional<std::string> AskFrameCount(std::optional<std::int64_t>) override {
    return texts_.Frames;
  }
  void SetCaption(std::string_view) override {}
  void ReportFailure(std::string_view) override {}
  std::unique_ptr<FileSystemObject> CreateFileSystem() override {
    return std::make_unique<NowhereFileSystem>();
  }

 private:
  Texts texts_;
};

void WholeRun(benchmark::State& state, const Texts& texts, bool mesh = false) {
  BenchHost host(texts);
  const RunRequest request = RequestOf(texts, mesh);
  SessionState session;
  for (auto _ : state) {
    session.BoneCounter = 0;
    RunGeneration(request, host, session);
  }
  const auto bytes = *static_cast<NowhereFileSystem&>(*session.FileSystem).Bytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK_CAPTURE(WholeRun, large_wake, kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeRun, default_texts, kDefault)->Unit(benchmark::kMicrosecond);
// The same runs writing the mesh object01 too; the runs above are their baselines.
BENCHMARK_CAPTURE(WholeRun, large_wake_mesh, kLarge, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeRun, default_texts_mesh, kDefault, true)->Unit(benchmark::kMicrosecond);

// What the window does on every edit: the summary (the baseline), and the whole model of the
// wake, with 1x, 4x and 16x the default wake's threads.
const Texts kModelTexts[] = {
    {"15", "20", "5", "5", ""}, {"60", "80", "5", "5", ""}, {"240", "320", "5", "5", ""}};
void Summary(benchmark::State& state) {
  const RunRequest request = RequestOf(kModelTexts[state.range(0)]);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Summarize(request, 0));
  }
}
BENCHMARK(Summary)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
void Model(benchmark::State& state) {
  const RunRequest request = RequestOf(kModelTexts[state.range(0)]);
  for (auto _ : state) {
    const WakeScene scene = BuildWakeModel(request, 0);
    benchmark::DoNotOptimize(scene.BoneCount());
  }
}
BENCHMARK(Model)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
// One pose of every bone, and the weights of every vertex of the surface.
void Pose(benchmark::State& state) {
  const RunRequest request = RequestOf(kModelTexts[state.range(0)]);
  const WakeScene scene = BuildWakeModel(request, 0);
  std::vector<BonePose> poses;
  for (auto _ : state) {
    scene.WorldPose(10.5, poses);
    benchmark::DoNotOptimize(poses.data());
  }
}
BENCHMARK(Pose)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
void Weights(benchmark::State& state) {
  const RunRequest request = RequestOf(kModelTexts[state.range(0)]);
  const WakeSurface surface = BuildWakeModel(request, 0).Surface();
  for (auto _ : state) {
    for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
      benchmark::DoNotOptimize(surface.Weights(v));
    }
  }
}
BENCHMARK(Weights)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
// Every vertex of the large wake looked at by `Find`: its weights, which a glTF document's skins
// are made from, or only their bones, which is what the split into skins reads.
template <auto Find>
void LargeWakeVertices(benchmark::State& state) {
  const WakeSurface surface = BuildWakeModel(RequestOf(kLarge), 0).Surface();
  for (auto _ : state) {
    for (std::int64_t v = 0; v < surface.VertexCount(); ++v) {
      benchmark::DoNotOptimize((surface.*Find)(v));
    }
  }
}
BENCHMARK(LargeWakeVertices<&WakeSurface::Weights>)
    ->Name("LargeWakeWeights")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LargeWakeVertices<&WakeSurface::WeightingBones>)
    ->Name("LargeWakeWeightingBones")
    ->Unit(benchmark::kMillisecond);
// The large wake's surface split into skins, with the rows' bones found on as many more
// threads as the argument (0: in the split's own thread alone).
void LargeWakeSkins(benchmark::State& state) {
  const WakeScene scene = BuildWakeModel(RequestOf(kLarge), 0);
  const WakeSurface surface = scene.Surface();
  for (auto _ : state) {
    benchmark::DoNotOptimize(SplitIntoSkins(surface, scene.BoneCount(), GltfSettings{}.JointLimit,
                                            static_cast<std::size_t>(state.range(0))));
  }
}
// The large wake's keys shared among its bones, on as many threads as the argument.
void LargeWakeKeys(benchmark::State& state) {
  const WakeScene scene = BuildWakeModel(RequestOf(kLarge), 0, 5000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ShareKeys(scene, static_cast<std::size_t>(state.range(0))));
  }
}
BENCHMARK(LargeWakeKeys)
    ->Arg(1)
    ->Arg(2)
    ->Arg(6)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LargeWakeSkins)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(14)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The loop under test is a template argument, which gives both versions the same setup and the
// same measuring code.
template <void (*Loop)(std::vector<Thread>&, std::int32_t, std::int32_t)>
void Frames(benchmark::State& state) {
  const auto frames = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    std::int32_t counter = 0;
    // The loops leave wave state and keys in the threads, so each iteration needs fresh ones;
    // building them is therefore part of the time of both versions.
    std::vector<Thread> threads = BuildThreads(200, {50, 20, 1}, counter);
    Loop(threads, frames, 1);
    benchmark::DoNotOptimize(threads.data());
  }
}
// RunFramesPlain visits every thread in every frame, so its time grows with the argument;
// RunFrames leaves a pair as soon as its wave has passed.
BENCHMARK(Frames<RunFramesPlain>)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(Frames<RunFrames>)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
