// The decoration modes that work on layer 0, on the 24-megapixel photo:
// Accent OK for each filter, the frame generator, Masks and Borders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "BenchPhoto.h"
#include "decor/Accent.h"
#include "decor/Borders.h"
#include "decor/FrameGenerator.h"
#include "decor/Masks.h"
#include "document/files/ImageFile.h"

namespace velmora::bench {
namespace {

// A canvas holding the photo, put back before every iteration.
template <class Run>
void OnCanvas(benchmark::State& state, Run run) {
  // The canvas is built once per benchmark. Each iteration first drops the layers the previous run
  // added and copies the shared photo back into layer 0, with timing paused, so only `run` is
  // timed and every run starts from the same one-layer canvas.
  OffscreenCanvas canvas;
  for (auto _ : state) {
    state.PauseTiming();
    canvas.RemoveExtraLayers();
    Restore(Photo(), canvas.Layer(0)->Bitmap);
    state.ResumeTiming();
    run(canvas);
  }
}

void BM_AccentOk(benchmark::State& state) {
  AccentSettings s;
  // DenseRange below gives 0 to kFilterCount - 1, so the same value indexes kFilters in range for
  // the label.
  s.filter = static_cast<int>(state.range(0));
  s.edge = AccentSettings::kSoft;
  OnCanvas(state, [&](LayerCanvas& c) { RunAccent(c, s); });
  state.SetLabel(AccentSettings::kFilters[s.filter]);
}
// Each filter gets exactly two timed iterations, in milliseconds.
BENCHMARK(BM_AccentOk)->DenseRange(0, AccentSettings::kFilterCount - 1)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 256-pixel tile and a grey mask and texture written once.
const std::string& Material(const std::string& name) {
  // The folder and the map are static, so each name is written to disk once per process; a
  // repeated name makes emplace report added = false and returns the stored path.
  static const std::string folder = MakeScratchFolder("decor");
  static std::map<std::string, std::string> paths;
  auto [it, added] = paths.emplace(name, folder + "/" + name);
  if (added) {
    // Only "mask.png" is 600 x 400; every other name gives a 256 x 256 picture.
    IEBitmap b = PhotoAt(name == "mask.png" ? 600 : 256, name == "mask.png" ? 400 : 256);
    WriteImage(it->second, b);
  }
  // The reference stays valid after later insertions because std::map never moves its elements.
  return it->second;
}

void BM_FrameGenerator(benchmark::State& state) {
  FrameSettings s;
  // Argument 0 sets neither flag, 1 sets only keepProportions and 2 sets only innerShadow; the
  // label follows the same order.
  s.keepProportions = state.range(0) == 1;
  s.innerShadow = state.range(0) == 2;
  const std::string& tile = Material("tile.bmp");
  OnCanvas(state, [&](LayerCanvas& c) { RunFrameGenerator(c, tile, s); });
  state.SetLabel(s.keepProportions ? "keep proportions" : s.innerShadow ? "inner shadow" : "plain");
}
BENCHMARK(BM_FrameGenerator)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MaskOk(benchmark::State& state) {
  const int style = static_cast<int>(state.range(0));
  const std::string& mask = Material("mask.png");
  OnCanvas(state, [&](LayerCanvas& c) { RunMask(c, mask, style); });
  state.SetLabel(MaskStyle::kCaptions[style]);
}
BENCHMARK(BM_MaskOk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BordersOk(benchmark::State& state) {
  BorderSettings s;
  s.texture = true;
  s.style = static_cast<int>(state.range(0));
  const std::string& texture = Material("texture.png");
  OnCanvas(state, [&](LayerCanvas& c) { RunBorders(c, s, texture); });
  state.SetLabel(BorderSettings::kStyles[s.style]);
}
BENCHMARK(BM_BordersOk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace velmora::bench
