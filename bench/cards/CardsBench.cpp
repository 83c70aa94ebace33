// Timings of a greeting card on a 24-megapixel photo in the real window
// (877 x 701): Preview with an 1800 x 1200 card, one repaint of the canvas
// while the photo layer is dragged under the card at the fitted zoom, and
// Apply. Runs under any Qt platform (offscreen by default); prints medians
// in milliseconds.
//
//   velmora-cards-bench [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "BenchPhoto.h"
#include "app/MainWindow.h"
#include "decor/LayeredTemplates.h"
#include "document/ScriptedUI.h"
#include "document/files/ImageFile.h"
#include "widgets/CanvasWidget.h"

namespace {

using namespace velmora;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Wall time, and the processor time of every thread of the process (on a
// shared machine the wall time also holds the waits for a core).
double cpuMs = 0;
template <class F>
double Ms(F f) {
  timespec c0, c1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
  QElapsedTimer t;
  t.start();
  f();
  const double wall = t.nsecsElapsed() / 1e6;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
  cpuMs = (c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6;
  return wall;
}

// An 1800 x 1200 card: a warm paper ground with a pattern, its window an
// ellipse with a soft edge.
bool WriteCard(const std::string& path) {
  const int w = 1800, h = 1200;
  IEBitmap card(w, h, IEPixelFormat::ie24RGB), mask(w, h, IEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t stripe = static_cast<uint8_t>(((x + y) / 24) % 2 ? 30 : 0);
      card.Pixel24(x, y) = IETriple{static_cast<uint8_t>(150 + stripe), 200, 240};
      const double dx = (x - w / 2.0) / (w * 0.4), dy = (y - h / 2.0) / (h * 0.4);
      const double d = std::sqrt(dx * dx + dy * dy);
      const uint8_t a = static_cast<uint8_t>(std::clamp((d - 0.95) * 2550, 0.0, 255.0));
      mask.Pixel24(x, y) = IETriple{a, a, a};
    }
  SaveParams p;
  p.jpegQuality = 92;
  return WriteImage(path, card, p).ok && WriteImage(path + ".jpeg", mask, p).ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  QTemporaryDir dir;
  const std::string card = dir.path().toStdString() + "/card.jpg";
  if (!WriteCard(card)) return 1;
  test::ScriptedUI ui;
  MainWindow window(ui, dir.path().toStdString());
  window.resize(877, 701);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  Document& doc = window.Doc();
  doc.Layer0() = bench::Photo();
  doc.Commit();
  doc.SetMode(mdGreetingCards);
  GreetingCards cards(doc);
  CanvasWidget* canvas = window.Canvas();

  std::vector<double> previews, repaints, applies, cpu;
  for (int i = 0; i < runs; ++i) {
    previews.push_back(Ms([&] { cards.k(card); }));
    cpu.push_back(cpuMs);
  }
  std::printf("Preview: 24 MP photo into an 1800 x 1200 card, median of %d: %.1f ms (processor %.1f ms)\n", runs,
              Median(previews), Median(cpu));

  // Drag the photo: press on it, then move the mouse a pixel at a time; each
  // move changes the layer's place, and the repaint draws what it shows.
  QWidget* view = canvas->viewport();
  LayerCanvas& c = doc.Imaga();
  QApplication::processEvents();
  const QPoint start(static_cast<int>(c.ImageToScreenX(900)), static_cast<int>(c.ImageToScreenY(600)));
  QTest::mousePress(view, Qt::LeftButton, {}, start);
  cpu.clear();
  for (int i = 0; i < 20 * runs; ++i) {
    QTest::mouseMove(view, start + QPoint(i % 40, i % 25));
    repaints.push_back(Ms([&] { view->repaint(); }));
    cpu.push_back(cpuMs);
  }
  QTest::mouseRelease(view, Qt::LeftButton, {}, start);
  std::printf(
      "repaint while dragging the photo at %.1f%% (viewport %d x %d), median of %d: %.2f ms (processor %.2f ms), "
      "slowest %.2f ms\n",
      c.Zoom(), view->width(), view->height(), static_cast<int>(repaints.size()), Median(repaints), Median(cpu),
      *std::max_element(repaints.begin(), repaints.end()));

  cpu.clear();
  for (int i = 0; i < runs; ++i) {
    cards.k(card);
    applies.push_back(Ms([&] { cards.sButton11Click(); }));
    cpu.push_back(cpuMs);
  }
  std::printf("Apply: merge into the 1800 x 1200 card, median of %d: %.1f ms (processor %.1f ms)\n", runs,
              Median(applies), Median(cpu));
  return 0;
}
