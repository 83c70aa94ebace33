// The Auto Enhance dialog's work on a 24-megapixel photo already in memory:
// the 250-pixel reduction and its six thumbnails, each with its own
// enhancement, as the dialog makes them every time it shows.
//
// This file has no main(): the benchmarks register themselves when the
// program starts.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "tools/ImageChains.h"

namespace velmora {
namespace {

void BM_AutoEnhanceThumbnails(benchmark::State& state) {
  const IEBitmap& photo = bench::Photo();
  for (auto _ : state) {
    int made = 0;
    MakeEnhanceThumbnails(photo, [&](int, IEBitmap&& thumb) {
      benchmark::DoNotOptimize(thumb.ScanLine(0));
      ++made;
    });
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_AutoEnhanceThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AutoEnhanceThumbnailBase(benchmark::State& state) {
  const IEBitmap& photo = bench::Photo();
  for (auto _ : state) benchmark::DoNotOptimize(EnhanceThumbnailBase(photo).ScanLine(0));
}
BENCHMARK(BM_AutoEnhanceThumbnailBase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora
