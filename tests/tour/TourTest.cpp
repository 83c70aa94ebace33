// A tour of every mode through the real main window, as a user would take
// it: open a photo, run each mode's main action with its defaults (a few
// controls set where a default does nothing), Undo and Redo after each, then
// Save As JPEG and PNG and read the files back. Every step must change the
// picture where it should; Undo must give back the picture before it and
// Redo the one after it, pixel for pixel.
//
// VELMORA_TOUR_PHOTO=path runs the same tour on that photo instead of the
// small one the test draws, and the table of step times printed at the end
// then says where a large photo spends its time. Times never fail the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorSpace>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "decor/Accent.h"
#include "decor/DecorWidgets.h"
#include "decor/Masks.h"
#include "document/Document.h"
#include "document/ScriptedUI.h"
#include "document/qt/QtBitmap.h"
#include "imaging/Pictures.h"
#include "tools/EditTab.h"
#include "tools/Effects.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {
namespace {

using test::SamePixels;
using test::ScriptedUI;

// Where a step must change the picture.
enum class Where {
  kSize,       // its width or height
  kMost,       // at least half of its pixels, size kept
  kAny,        // any pixels, size kept (sharpening, waves and brush strokes leave flat parts as they were)
  kSome,       // some pixels but not most of them (a clip, a caption), size kept
  kEdgesOnly,  // pixels in the outer band, none in the middle, size kept
};

const char* WhereName(Where w) {
  switch (w) {
    case Where::kSize: return "its size";
    case Where::kMost: return "most pixels";
    case Where::kAny: return "any pixels";
    case Where::kSome: return "some pixels";
    case Where::kEdgesOnly: return "the edges only";
  }
  return "?";
}

// How two pictures of one size differ: the share of pixels that differ, in
// the whole picture, in its outer band (a tenth of each side) and in the
// middle (the central fifth of each side).
struct Difference {
  double whole = 0, band = 0, middle = 0;
};

Difference Compare(const IEBitmap& a, const IEBitmap& b) {
  const QImage p = ToQImage(a).convertToFormat(QImage::Format_RGB888);
  const QImage q = ToQImage(b).convertToFormat(QImage::Format_RGB888);
  const int w = p.width(), h = p.height();
  const int bx = std::max(1, w / 10), by = std::max(1, h / 10);
  const QRect middle(w * 2 / 5, h * 2 / 5, std::max(1, w / 5), std::max(1, h / 5));
  long all = 0, band = 0, inBand = 0, mid = 0, inMid = 0;
  for (int y = 0; y < h; ++y) {
    const uchar* r = p.constScanLine(y);
    const uchar* s = q.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      const bool differs = std::memcmp(r + 3 * x, s + 3 * x, 3) != 0;
      const bool isBand = x < bx || x >= w - bx || y < by || y >= h - by;
      all += differs;
      inBand += isBand;
      band += isBand && differs;
      if (middle.contains(x, y)) {
        ++inMid;
        mid += differs;
      }
    }
  }
  const double n = std::max(1L, static_cast<long>(w) * h);
  return {all / n, band / static_cast<double>(std::max(1L, inBand)), mid / static_cast<double>(std::max(1L, inMid))};
}

testing::AssertionResult ChangedWhere(const IEBitmap& before, const IEBitmap& after, Where where) {
  const bool resized = before.Width() != after.Width() || before.Height() != after.Height();
  if (where == Where::kSize)
    return resized ? testing::AssertionSuccess()
                   : testing::AssertionFailure() << "still " << after.Width() << "x" << after.Height();
  if (resized)
    return testing::AssertionFailure() << "size changed from " << before.Width() << "x" << before.Height() << " to "
                                       << after.Width() << "x" << after.Height();
  const Difference d = Compare(before, after);
  bool ok = false;
  switch (where) {
    case Where::kMost: ok = d.whole >= 0.5; break;
    case Where::kAny: ok = d.whole > 0; break;
    case Where::kSome: ok = d.whole > 0 && d.whole < 0.5; break;
    case Where::kEdgesOnly: ok = d.band > 0.05 && d.middle == 0; break;
    case Where::kSize: break;
  }
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "pixels that differ: " << d.whole * 100 << " % in all, " << d.band * 100
                                     << " % of the outer band, " << d.middle * 100 << " % of the middle";
}

// A photo with something in every part of it: a diagonal colour ramp with
// a disc and a bar, so that mirrors, filters and frames all have work.
QImage DrawPhoto(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.setPixel(x, y, qRgb(40 + 180 * x / w, 60 + 150 * y / h, 200 - 120 * (x + y) / (w + h)));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(230, 200, 40));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(w * 0.15, h * 0.2, w * 0.3, w * 0.3));
  p.setBrush(QColor(20, 30, 90));
  p.drawRect(QRectF(w * 0.6, h * 0.55, w * 0.3, h * 0.15));
  return img;
}

// Public: the table of steps below drives the window through it.
class TourTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    window = std::make_unique<MainWindow>(ui, dir.path().toStdString(), VELMORA_PROGRAM_FOLDER);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The library is scanned at the window's first timer tick.
    ASSERT_TRUE(WaitFor([&] { return Grid("MVM") && Grid("MVM")->Count() > 0; }));
  }
  void TearDown() override {
    window.reset();
    QApplication::processEvents();
  }

  // Lets events run until `done` holds, for up to `ms` milliseconds.
  static bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QTest::qWait(5);
    }
    return true;
  }

  // A control by its name: on the page shown first, since pages and
  // dialogs reuse names ("sButton1" is a card's Apply and the Resize
  // dialog's OK), then anywhere in the window.
  template <class T>
  T* Child(const char* name) {
    const QString n = QString::fromLatin1(name);
    T* w = nullptr;
    if (auto* tabs = window->findChild<QStackedWidget*>("GoldTabs"); tabs && tabs->currentWidget())
      w = tabs->currentWidget()->findChild<T*>(n);
    if (!w) w = window->findChild<T*>(n);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  ThumbnailGrid* Grid(const char* name) { return window->findChild<ThumbnailGrid*>(QString::fromLatin1(name)); }
  void Click(const char* name) {
    if (auto* b = Child<QAbstractButton>(name)) b->click();
    QApplication::processEvents();
  }
  void Mode(int mode) {
    Child<QComboBox>("Moda")->setCurrentIndex(mode);
    QApplication::processEvents();
  }
  QMenu* Menu(const QString& title) {
    for (QAction* a : window->menuBar()->actions())
      if (a->text() == title) return a->menu();
    return nullptr;
  }
  // Chooses a menu's item the way a user does: the menu opens (and
  // enables what applies), the item is triggered. "Flip/Mirror" goes
  // through a submenu.
  void Choose(const QString& menu, const QString& path) {
    QMenu* m = Menu(menu);
    ASSERT_NE(m, nullptr) << menu.toStdString();
    QAction* found = nullptr;
    for (const QString& part : path.split('/')) {
      ASSERT_NE(m, nullptr) << path.toStdString();
      emit m->aboutToShow();
      found = nullptr;
      for (QAction* a : m->actions())
        if (a->text() == part) found = a;
      ASSERT_NE(found, nullptr) << path.toStdString();
      m = found->menu();
    }
    ASSERT_TRUE(found->isEnabled()) << path.toStdString();
    found->trigger();
    QApplication::processEvents();
  }
  QAction* Shortcut(const QKeySequence& keys) {
    QMenu* edit = Menu("Edit");
    for (QAction* a : edit->actions())
      if (a->shortcut() == keys) return a;
    ADD_FAILURE() << keys.toString().toStdString();
    return nullptr;
  }
  void Undo() {
    if (QAction* undo = Shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z))) undo->trigger();
  }
  void Redo() {
    if (QAction* redo = Shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y))) redo->trigger();
  }

  // Answers the modal dialog named `name` once it is up and ready: `act`
  // runs from the event loop the dialog's exec() runs.
  void WhenModal(const char* name, std::function<bool(QDialog&)> ready, std::function<void(QDialog&)> act) {
    auto* timer = new QTimer(window.get());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const QString wanted = QString::fromLatin1(name);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (d && d->objectName() == wanted && d->isVisible() && ready(*d)) {
        timer->stop();
        timer->deleteLater();
        act(*d);
      } else if (started->elapsed() > 60000) {
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE() << "the dialog " << wanted.toStdString() << " never came";
        if (d) d->reject();
      }
    });
    timer->start(5);
  }
  static void ClickIn(QDialog& d, const char* name) {
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
  }

  Document& Doc() { return window->Doc(); }
  IEBitmap Picture() { return Doc().Layer0(); }

  QTemporaryDir dir;
  ScriptedUI ui;
  std::unique_ptr<MainWindow> window;
};

struct Step {
  std::string name;
  std::function<void(TourTest&)> run;
  Where where;
  // Undone once more after its check, so the next variant of the mode (an
  // accent filter, a mask style) starts from the same picture rather than
  // from one this variant may have turned black or grey.
  bool undoAfter = false;
};

// Each step starts from the mode it names, so that one failing step does
// not carry into the next. The steps that keep the photo come first, so a
// large photo is timed at its own size for as long as it can be; then the
// resize, and the templates, which give the picture their own size (the
// clips come last, on a picture larger than they are).
std::vector<Step> TourSteps() {
  std::vector<Step> steps;
  auto edit = [](int page, std::function<void(TourTest&)> set) {
    return [page, set](TourTest& t) {
      t.Mode(mdEdit);
      t.Child<QTabWidget>("EditPanel")->setCurrentIndex(page);
      QApplication::processEvents();
      set(t);
      t.Click("sButton3");
    };
  };
  steps.push_back({"Edit: Brightness", edit(EditTab::kBrightness, [](TourTest& t) {
                     t.Child<QSlider>("EBrid")->setValue(30);
                   }), Where::kMost});
  steps.push_back({"Edit: Rotate 90 right", edit(EditTab::kRotate, [](TourTest& t) { t.Click("sBitBtn2"); }),
                   Where::kSize});
  steps.push_back({"Edit: Crop 3:2", edit(EditTab::kCrop, [](TourTest& t) {
                     auto* props = t.Child<QComboBox>("Props");
                     props->setCurrentIndex(3);
                     emit props->activated(3);
                   }), Where::kSize});

  // Shadow adds its shadow around the photo.
  const std::pair<const char*, Where> items[] = {{"Flip/Mirror", Where::kMost}, {"Flip/Vertical", Where::kMost},
                                                 {"Grayscale", Where::kMost},   {"Shadow", Where::kSize},
                                                 {"Sharp", Where::kAny},        {"Blur", Where::kAny}};
  for (const auto& [item, where] : items)
    steps.push_back({std::string("Image: ") + item, [item](TourTest& t) {
                       t.Mode(mdEdit);
                       t.Choose("Image", QString::fromLatin1(item));
                     }, where});
  for (int page = 0; page < EffectsTab::kPageCount; ++page)
    steps.push_back({std::string("Filters: ") + EffectsTab::kPageCaptions[page], [page](TourTest& t) {
                       t.Mode(mdFilters);
                       QToolButton* chooser = nullptr;
                       for (QToolButton* b : t.window->findChildren<QToolButton*>())
                         if (b->text() == QString::fromLatin1(EffectsTab::kPageCaptions[page])) chooser = b;
                       ASSERT_NE(chooser, nullptr);
                       chooser->click();
                       t.Click("sButton8");
                     }, page == EffectsTab::kWave || page == EffectsTab::kWatercolor ? Where::kAny : Where::kMost});

  steps.push_back({"Frame Generator", [](TourTest& t) {
                     t.Mode(mdFrameGenerator);
                     t.Click("sButton9");
                   }, Where::kSize});
  for (int kind = 0; kind < AccentSettings::kFilterCount; ++kind)
    steps.push_back({std::string("Accent: ") + AccentSettings::kFilters[kind], [kind](TourTest& t) {
                       t.Mode(mdAccent);
                       t.Child<QComboBox>("AcKind")->setCurrentIndex(kind);
                       t.Click("sButton14");
                     }, Where::kEdgesOnly, kind + 1 < AccentSettings::kFilterCount});
  // The shadows of the two shadow styles reach beyond the photo.
  for (int style = 0; style < MaskStyle::kCount; ++style)
    steps.push_back({std::string("Masks: ") + MaskStyle::kCaptions[style], [style](TourTest& t) {
                       t.Mode(mdMasks);
                       t.Child<QComboBox>("MaskProc")->setCurrentIndex(style);
                       t.Click("sButton15");
                     }, style == 0 ? Where::kEdgesOnly : Where::kSize, style + 1 < MaskStyle::kCount});
  steps.push_back({"Borders: texture, right shadow", [](TourTest& t) {
                     t.Mode(mdBorders);
                     t.Click("BRTexture");
                     t.Child<QComboBox>("BorderProc")->setCurrentIndex(1);
                     t.WhenModal("TexturesCat", [](QDialog& d) {
                       return d.findChild<ThumbnailGrid*>("MV1")->SelectedIndex() >= 0;
                     }, [](QDialog& d) { TourTest::ClickIn(d, "sButton32"); });
                     t.Click("LoadTe");
                   }, Where::kSize});
  steps.push_back({"Image: Resize to half", [](TourTest& t) {
                     t.Mode(mdEdit);
                     t.WhenModal("TSiza", [](QDialog&) { return true; }, [](QDialog& d) {
                       auto* width = d.findChild<QLineEdit*>("DW");
                       ASSERT_NE(width, nullptr);
                       const int half = width->text().toInt() / 2;
                       width->selectAll();
                       QTest::keyClicks(width, QString::number(half));
                       TourTest::ClickIn(d, "sButton1");
                     });
                     t.Choose("Image", "Resize");
                   }, Where::kSize});
  steps.push_back({"Image: Auto Enhance", [](TourTest& t) {
                     t.Mode(mdEdit);
                     t.WhenModal("TENH", [](QDialog& d) {
                       return d.findChild<QPushButton*>("sButton1")->isEnabled() &&
                              d.findChild<ThumbnailGrid*>("MV1")->Count() == 6;
                     }, [](QDialog& d) { TourTest::ClickIn(d, "sButton1"); });
                     t.Choose("Image", "Auto Enhance");
                   }, Where::kMost});


  steps.push_back({"Greeting Cards: first card", [](TourTest& t) {
                     t.Mode(mdGreetingCards);
                     t.Click("SeCard");
                     t.Click("sButton1");
                   }, Where::kSize});
  steps.push_back({"Picture Frames: portrait frame", [](TourTest& t) {
                     t.Mode(mdPictureFrames);
                     t.Child<QCheckBox>("PortFrame")->setChecked(true);
                     t.Click("sButton10");
                     t.Click("sButton11");
                     EXPECT_GT(t.Doc().Layer0().Height(), t.Doc().Layer0().Width()) << "a portrait frame stands";
                   }, Where::kSize});
  steps.push_back({"Collages: first collage", [](TourTest& t) {
                     t.Mode(mdCollages);
                     t.Click("sButton17");
                     t.Click("sButton28");
                   }, Where::kSize});
  steps.push_back({"Clip Art: two clips", [](TourTest& t) {
                     t.Mode(mdClipArt);
                     ThumbnailGrid* clips = t.Child<ThumbnailGrid>("MVC");
                     ASSERT_TRUE(clips && clips->Count() >= 2);
                     for (int i : {0, 1}) {
                       clips->SetSelectedIndex(i);
                       t.Click("sButton22");
                     }
                     EXPECT_EQ(t.Doc().Imaga().LayerCount(), 3);
                     t.Click("sButton23");
                   }, Where::kSome});
  steps.push_back({"Captions: upper arc", [](TourTest& t) {
                     t.Mode(mdCaptions);
                     t.ui.answers.push_back(Answer::No);  // one line
                     t.Click("sButton27");
                     t.Child<QComboBox>("FontForma")->setCurrentIndex(1);
                     t.Click("sButton25");
                   }, Where::kSome});
  return steps;
}

struct Timing {
  std::string name;
  double run = 0, history = 0;  // the step, and its Undo and Redo
};

void PrintTimes(const std::vector<Timing>& times, const IEBitmap& photo) {
  double total = 0;
  std::printf("\nTour of a %d x %d photo (ms)\n%-36s %10s %12s\n", photo.Width(), photo.Height(), "step", "step",
              "undo+redo");
  for (const Timing& t : times) {
    std::printf("%-36s %10.1f %12.1f\n", t.name.c_str(), t.run, t.history);
    total += t.run + t.history;
  }
  std::printf("%-36s %10.1f\n", "total", total);
  std::vector<Timing> slowest = times;
  std::sort(slowest.begin(), slowest.end(),
            [](const Timing& a, const Timing& b) { return a.run + a.history > b.run + b.history; });
  std::printf("slowest:");
  for (std::size_t i = 0; i < std::min<std::size_t>(3, slowest.size()); ++i)
    std::printf(" %s (%.0f ms)%s", slowest[i].name.c_str(), slowest[i].run + slowest[i].history, i < 2 ? "," : "");
  std::printf("\n");
}

TEST_F(TourTest, EveryModeChangesThePictureAndUndoAndRedoGiveItBack) {
  QString photo = QString::fromLocal8Bit(qgetenv("VELMORA_TOUR_PHOTO"));
  if (photo.isEmpty()) {
    photo = dir.path() + "/tour.png";
    ASSERT_TRUE(DrawPhoto(320, 240).save(photo, "PNG"));
  }
  ui.paths.push_back(photo.toStdString());
  QElapsedTimer clock;
  clock.start();
  Click("Open");
  ASSERT_TRUE(Doc().HasPhoto()) << photo.toStdString();
  std::vector<Timing> times{{"Open", static_cast<double>(clock.nsecsElapsed()) / 1e6, 0}};
  const IEBitmap opened = Picture();

  for (const Step& step : TourSteps()) {
    SCOPED_TRACE(step.name);
    const IEBitmap before = Picture();
    const std::size_t messages = ui.Messages().size();
    clock.restart();
    step.run(*this);
    Timing timing{step.name, static_cast<double>(clock.nsecsElapsed()) / 1e6, 0};
    EXPECT_EQ(ui.Messages().size(), messages) << ui.Messages().back();
    EXPECT_EQ(Doc().Imaga().LayerCount(), 1) << "the step's preview layers were merged";
    const IEBitmap after = Picture();
    EXPECT_TRUE(ChangedWhere(before, after, step.where)) << "must change " << WhereName(step.where);
    clock.restart();
    Undo();
    timing.history = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    EXPECT_TRUE(SamePixels(Picture(), before)) << "Undo";
    clock.restart();
    Redo();
    timing.history += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    EXPECT_TRUE(SamePixels(Picture(), after)) << "Redo";
    times.push_back(timing);
    if (step.undoAfter) {
      Undo();
      ASSERT_TRUE(SamePixels(Picture(), before));
    }
  }
  EXPECT_FALSE(SamePixels(Picture(), opened));

  // Save As through the File menu, the file names answered as the dialog
  // would; read back, the files hold the canvas.
  const IEBitmap last = Picture();
  for (const char* name : {"tour-out.jpg", "tour-out.png"}) {
    SCOPED_TRACE(name);
    const QString path = dir.path() + "/" + name;
    ui.paths.push_back(path.toStdString());
    clock.restart();
    Choose("File", "Save As...");
    times.push_back({std::string("Save As ") + name, static_cast<double>(clock.nsecsElapsed()) / 1e6, 0});
    QImageReader reader(path);
    QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(read.size(), QSize(last.Width(), last.Height()));
    if (QString::fromLatin1(name).endsWith(".png")) {
      // A photo with a colour profile keeps it in the file; the pixels
      // are compared as they are stored.
      read.setColorSpace(QColorSpace());
      EXPECT_EQ(read.convertToFormat(QImage::Format_RGB888), ToQImage(last).convertToFormat(QImage::Format_RGB888));
    }
  }
  EXPECT_TRUE(SamePixels(Picture(), last)) << "saving changes nothing";
  PrintTimes(times, opened);
}

}  // namespace
}  // namespace velmora
