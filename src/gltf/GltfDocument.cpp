#include "gltf/GltfDocument.h"

#include <stdexcept>

#include "gltf/GlbContainer.h"
#include "gltf/GltfBinary.h"
#include "gltf/GltfJson.h"
#include "gltf/GltfNodes.h"
#include "gltf/GltfStream.h"
#include "output/TextStream.h"
#include "output/WorkerThread.h"

namespace wakegen {

namespace {

// The bone nodes are measured on this many threads beside the plan's, so that they end about
// when the skins' split and the keys' sharing do.
constexpr std::size_t kMeasuringThreads = 3;

// Fails the write when the JSON written is not as long as planned (the .glb's header says so).
void CheckJsonLength(std::uint64_t written, std::uint64_t planned) {
  if (written != planned) {
    throw std::logic_error("the JSON's bytes differ from its planned length");
  }
}

}  // namespace

GltfDocument::GltfDocument(const WakeScene& scene, const GltfSettings& settings)
    : scene_(scene), places_(scene) {
  // The bone nodes, the longest part of the JSON, are measured on threads of their own while
  // the rest is planned: they need only the bones.
  std::uint64_t boneNodeBytes = 0;
  const auto measureNodes = [&] {
    boneNodeBytes =
        MeasureBoneNodes(scene_, places_, settings.WorkerThreads > 1 ? kMeasuringThreads : 1);
  };
  if (settings.WorkerThreads > 1) {
    WorkBeside measuring(measureNodes);
    plan_ = PlanGltf(scene, settings);
    measuring.Join();
  } else {
    plan_ = PlanGltf(scene, settings);
    measureNodes();
  }
  CheckKeyTimesIncrease(scene, plan_.Keys, settings.FramesPerSecond);
  jsonBytes_ = MeasureJson(Source(), boneNodeBytes);
  fileBytes_ = settings.Format == DocumentFormat::Glb
                   ? LayoutGlb(jsonBytes_, plan_.Layout.Bytes()).FileLength
                   : LayoutGltf(jsonBytes_, plan_.Layout.Bytes());
}

void GltfDocument::Write(TextStream& out) const {
  const GltfSource source = Source();
  GltfStream raw(out, GltfStream::Encoding::Raw);
  if (plan_.Settings.Format == DocumentFormat::Glb) {
    const GlbLayout layout = LayoutGlb(jsonBytes_, plan_.Layout.Bytes());
    WriteGlbStart(raw, layout);
    const std::uint64_t jsonStart = raw.Size();
    WriteJson(raw, source, JsonPass::Write);
    CheckJsonLength(raw.Size() - jsonStart, jsonBytes_);
    WriteGlbBinStart(raw, layout);
    WriteBinary(raw, source);
    WriteGlbEnd(raw);
    raw.Finish();
    return;
  }
  WriteJson(raw, source, JsonPass::Write);
  CheckJsonLength(raw.Size(), jsonBytes_);
  raw.Finish();
  if (plan_.Layout.Bytes() != 0) {
    GltfStream base64(out, GltfStream::Encoding::Base64);
    WriteBinary(base64, source);
    base64.Finish();
    raw.Put(kDataUriEnd);
    raw.Finish();
  }
}

}  // namespace wakegen
