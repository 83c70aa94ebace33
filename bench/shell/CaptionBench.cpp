// The Captions mode on the 24-megapixel photo in the real main window: OK
// (the caption rendered with its soft shadow into the photo) with the
// memory it takes beyond the photo, and the repaint after one typed
// character and after one step of dragging the caption. Prints medians in
// milliseconds and megabytes.
//
//   velmora-caption-bench [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "app/MainWindow.h"
#include "decor/CaptionsPage.h"
#include "decor/TextObjectsWidget.h"
#include "document/ScriptedUI.h"
#include "widgets/CanvasWidget.h"

namespace {

using namespace velmora;

// Sorts a copy and returns the upper middle element, so {4, 1, 3, 2} gives 3; v must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Resident and peak resident memory in MB; ResetPeak makes the peak the
// present size again (Linux's clear_refs).
double StatusMb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size()) / 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
  // The changing button is always LeftButton. `buttons` is the state held after the event, which
  // is why a release passes NoButton.
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir dir;
  test::ScriptedUI ui;
  MainWindow window(ui, dir.path().toStdString());
  window.resize(877, 701);
  window.show();
  QApplication::processEvents();
  Document& doc = window.Doc();
  doc.Layer0() = bench::Photo();
  doc.Commit();
  doc.SetMode(mdCaptions);
  doc.FitToWindow();
  auto* page = window.findChild<CaptionsPage*>(QStringLiteral("Capt"));
  // The page is found by object name; without it there is nothing to measure.
  if (!page) {
    std::fprintf(stderr, "no Captions page\n");
    return 1;
  }
  Captions& captions = page->Logic();
  auto addCaption = [&](int shape) {
    ui.answers = {Answer::No};
    captions.AddNewCaption();
    captions.style.shape = shape;
    captions.style.shadow = true;
    captions.ApplyStyle();
    captions.Objects().BeginEditing(0);
    captions.Objects().EndEditing("Summer in Provence — été 2026");
  };

  const char* shapes[] = {"straight", "upper arc", "cosine"};
  // The shapes 0, 1 and 3 map onto label indices 0, 1 and 2 (see the printf below), since `shapes`
  // has three entries.
  for (int shape : {0, 1, 3}) {
    std::vector<double> times, extra;
    for (int i = 0; i < runs; ++i) {
      doc.Restore();
      addCaption(shape);
      QApplication::processEvents();
      // The peak is reset just before RSS is read, so VmHWM after Ok minus `before` is the extra
      // peak reached during Ok alone.
      ResetPeak();
      const double before = StatusMb("VmRSS:");
      QElapsedTimer t;
      t.start();
      captions.Ok();
      times.push_back(t.nsecsElapsed() / 1e6);
      extra.push_back(StatusMb("VmHWM:") - before);
    }
    std::printf("caption OK, %s with soft shadow, 6000 x 4000: median of %d %.1f ms, extra peak memory %.1f MB\n",
                shapes[shape == 0 ? 0 : shape == 1 ? 1 : 2], runs, Median(times), Median(extra));
    // The rendering alone, without the undo copy of the photo OK takes.
    doc.Restore();
    addCaption(shape);
    // The caption objects are copied before timing, so FlattenObjects renders into layer 0 without
    // the undo copy that Ok makes.
    const std::vector<TextObject> objects = captions.Objects().Objects();
    ResetPeak();
    const double before = StatusMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    FlattenObjects(doc.Layer0(), objects);
    std::printf("  of which rendering %.1f ms, extra peak memory %.1f MB\n", t.nsecsElapsed() / 1e6,
                StatusMb("VmHWM:") - before);
    // This closes the caption added for the rendering pass, so the next shape starts from a
    // restored photo.
    captions.Cancel();
  }

  // Typing: one character into the editor and the canvas repainted.
  doc.Restore();
  addCaption(0);
  CanvasWidget* canvas = window.Canvas();
  QWidget* vp = canvas->viewport();
  QApplication::processEvents();
  const TextObject& o = captions.Objects().Object(0);
  // The centre of the caption's image-space bounds, mapped to viewport pixels so that mouse events
  // land on the caption.
  const QPoint centre = canvas->ImageToViewport().map(QPointF((o.left + o.right) / 2.0, (o.top + o.bottom) / 2.0)).toPoint();
  // Press, release, double-click, release is the event order of a real double-click; the check
  // below requires that it opened the editor.
  Mouse(vp, QEvent::MouseButtonPress, centre, Qt::LeftButton);
  Mouse(vp, QEvent::MouseButtonRelease, centre, Qt::NoButton);
  Mouse(vp, QEvent::MouseButtonDblClick, centre, Qt::LeftButton);
  Mouse(vp, QEvent::MouseButtonRelease, centre, Qt::NoButton);
  QWidget* editor = page->OnCanvas() ? page->OnCanvas()->Editor() : nullptr;
  if (!editor) {
    std::fprintf(stderr, "the editor did not open\n");
    return 1;
  }
  std::vector<double> typing;
  const QString text = QStringLiteral("Happy birthday, dear Olga! С днём рождения! ");
  // At the default of 5 runs this gives 150 keystrokes, cycling through `text`.
  for (int i = 0; i < 3 * runs * 10; ++i) {
    const QString ch(text[i % text.size()]);
    QElapsedTimer t;
    t.start();
    // The key is Key_unknown, and the character travels in the event's text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
    QApplication::sendEvent(editor, &press);
    // Both repaints are synchronous, so the editor's and the canvas's painting fall inside the
    // timed span.
    editor->repaint();
    vp->repaint();
    typing.push_back(t.nsecsElapsed() / 1e6);
  }
  std::printf("typing: one character and the repaint, median of %zu: %.2f ms (worst %.2f)\n", typing.size(),
              Median(typing), *std::max_element(typing.begin(), typing.end()));
  // Return ends the editing before the drag starts from the same centre.
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &ret);
  QApplication::processEvents();

  // Dragging: one mouse step moving the caption and the repaint.
  std::vector<double> dragging;
  Mouse(vp, QEvent::MouseButtonPress, centre, Qt::LeftButton);
  for (int i = 0; i < 3 * runs * 10; ++i) {
    // The x offset cycles from -20 to +19 and y from 0 to -29, so every step is a real move.
    const QPoint p = centre + QPoint((i % 40) - 20, -(i % 30));
    QElapsedTimer t;
    t.start();
    Mouse(vp, QEvent::MouseMove, p, Qt::LeftButton);
    vp->repaint();
    dragging.push_back(t.nsecsElapsed() / 1e6);
  }
  Mouse(vp, QEvent::MouseButtonRelease, centre, Qt::NoButton);
  std::printf("dragging: one mouse step and the repaint, median of %zu: %.2f ms (worst %.2f)\n", dragging.size(),
              Median(dragging), *std::max_element(dragging.begin(), dragging.end()));
  return 0;
}
