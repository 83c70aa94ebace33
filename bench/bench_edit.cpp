// The Edit page on the 24-megapixel photo: one slider move on the preview,
// and Apply of each page on the photo itself.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "document/Document.h"
#include "document/ScriptedUI.h"
#include "tools/EditTab.h"

namespace velmora::bench {
namespace {

struct EditBench {
  test::ScriptedUI ui;
  Document doc{ui};
  EditTab tab{doc};
  EditBench() {
    doc.Layer0() = Photo();
    doc.Commit();
    doc.SetMode(mdEdit);
  }
};

// Each iteration moves the slider to another position: the preview starts
// again from its undo copy and runs the page's operation.
void BM_EditSliderMove(benchmark::State& state) {
  EditBench b;
  const auto slider = static_cast<EditTab::Slider>(state.range(0));
  int value = 1;
  for (auto _ : state) {
    b.tab.SetPosition(slider, value);
    value = value == 1 ? 37 : 1;
  }
  state.SetLabel(EditTab::kSliders[slider].name);
}
BENCHMARK(BM_EditSliderMove)->DenseRange(0, EditTab::kSliderCount - 1)->Unit(benchmark::kMillisecond);

// Apply of one page with its sliders moved, the photo put back in between.
void BM_EditApply(benchmark::State& state) {
  EditBench b;
  const int page = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Restore(Photo(), b.doc.Layer0());
    b.doc.Commit();
    b.tab.EditPanelChange(page);
    b.tab.SetPosition(EditTab::EBrid, 20);
    b.tab.SetPosition(EditTab::EHue, 30);
    b.tab.SetPosition(EditTab::ERed, 40);
    b.tab.SetPosition(EditTab::ALV, 15);
    state.ResumeTiming();
    b.tab.Apply();
  }
  state.SetLabel(EditTab::kPageCaptions[page]);
}
BENCHMARK(BM_EditApply)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora::bench
