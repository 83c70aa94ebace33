// Timings of the Effects tab's Preview on a 24-megapixel photo: the
// committed photo copied back into layer 0, then the page's chain, as the
// window runs it. Each page at its defaults, the watercolor at brush 12
// (the opening grows with the square of the brush), and the sepia with
// every option (stamp, old paper, scratches, dark borders).
//
// The scratch overlay is a 1600 x 1200 picture of fine dark lines and specks
// written to a scratch folder, like the one that ships beside the program.
//
// This file has no main(): the benchmarks register themselves when the
// program starts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "document/canvas/LayerCanvas.h"
#include "document/files/ImageFile.h"
#include "tools/Effects.h"

namespace velmora {
namespace {

const std::string& OverlayPath() {
  static const std::string path = [] {
    const std::string folder = bench::MakeScratchFolder("effects");
    IEBitmap o(1600, 1200, IEPixelFormat::ie24RGB);
    for (int y = 0; y < o.Height(); ++y)
      for (int x = 0; x < o.Width(); ++x) {
        const bool line = (x + y / 40) % 211 == 0 || (x * 7 + y * 3) % 4001 == 0;
        const uint8_t v = line ? 40 : 255;
        o.Pixel24(x, y) = IETriple{v, v, v};
      }
    const std::string p = folder + "/" + kScratchOverlayName;
    if (!WriteImage(p, o).ok) std::abort();
    return p;
  }();
  return path;
}

void TimePreview(benchmark::State& state, const std::function<void(LayerCanvas&)>& chain) {
  const IEBitmap& committed = bench::Photo();
  LayerCanvas canvas;
  canvas.Proc().AutoUndo = false;  // as in the window
  for (auto _ : state) {
    canvas.Layer(0)->Bitmap.Assign(committed);
    chain(canvas);
    benchmark::DoNotOptimize(canvas.Layer(0)->Bitmap.ScanLine(0)[0]);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{committed.Width()} * committed.Height());
}

const bool kRegistered = [] {
  struct Case {
    const char* name;
    std::function<void(LayerCanvas&)> chain;
  };
  const std::vector<Case> cases = {
      {"Sepia/defaults", [](LayerCanvas& c) { SepiaChain(c, {}, OverlayPath()); }},
      {"Sepia/stamp,scratch,borders",
       [](LayerCanvas& c) { SepiaChain(c, {50, SepiaSettings::kStamp, true, true}, OverlayPath()); }},
      {"Sepia/old paper,scratch,borders",
       [](LayerCanvas& c) { SepiaChain(c, {50, SepiaSettings::kOldPaper, true, true}, OverlayPath()); }},
      {"Colorize/defaults", [](LayerCanvas& c) { ColorizeChain(c, {}); }},
      {"Wave/defaults", [](LayerCanvas& c) { WaveChain(c, {}); }},
      {"Watercolor/defaults", [](LayerCanvas& c) { WatercolorChain(c, {}); }},
      {"Watercolor/brush 12", [](LayerCanvas& c) { WatercolorChain(c, {12, 20, 0}); }},
      {"ReduceColors/defaults", [](LayerCanvas& c) { ReduceColorsChain(c, {}); }},
      {"ReduceColors/30,tint", [](LayerCanvas& c) { ReduceColorsChain(c, {30, true, kDefaultTint}); }},
  };
  for (const Case& c : cases)
    benchmark::RegisterBenchmark((std::string("EffectPreview/") + c.name).c_str(),
                                 [chain = c.chain](benchmark::State& s) { TimePreview(s, chain); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
  return true;
}();

}  // namespace
}  // namespace velmora
