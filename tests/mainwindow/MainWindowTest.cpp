// The main window's wiring: named controls, menus with their shortcuts, the
// Open command through the user-interface seam, the zoom strip and the
// status panels, the history items, settings at start and at close.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cstdlib>
#include <memory>

#include "widgets/CanvasWidget.h"
#include "app/FullScreenPreview.h"
#include "app/MainWindow.h"
#include "app/OpenPhotoDialog.h"
#include "app/Skins.h"
#include "widgets/ThumbnailGrid.h"
#include "app/QtUserInterface.h"
#include "document/ScriptedUI.h"

namespace velmora {
namespace {

using test::ScriptedUI;

// "Caption [Shortcut]", "-" for a separator, "Caption {a, b}" for a submenu.
std::string Describe(QAction* a, bool withChildren = true) {
  // A separator is written as a lone dash, so the expected tables can mark separators with "-".
  if (a->isSeparator()) return "-";
  std::string s = a->text().toStdString();
  // PortableText gives the same shortcut spelling on every platform, for example "Ctrl+O", so the
  // expected strings do not depend on the desktop.
  if (!a->shortcut().isEmpty()) s += " [" + a->shortcut().toString(QKeySequence::PortableText).toStdString() + "]";
  // With withChildren false, only the item's own caption and shortcut are written. The recursive
  // call always uses the default, so nested submenus are expanded in full.
  if (QMenu* sub = a->menu(); sub && withChildren) {
    s += " {";
    // The flag puts a comma before every child but the first. A submenu holding Mirror and
    // Vertical becomes "Flip {Mirror, Vertical}".
    bool first = true;
    for (QAction* c : sub->actions()) {
      if (!first) s += ", ";
      s += Describe(c);
      first = false;
    }
    s += "}";
  }
  return s;
}

// Each test gets a fresh temporary folder for settings, a ScriptedUI that answers dialogs and
// records them, and a shown window. Members are destroyed in reverse order of declaration, so the
// window goes before the ui and the folder it refers to.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp stops the test before any window is built on a folder that does not
    // exist.
    ASSERT_TRUE(dir.isValid());
    // Building is kept apart from SetUp so that a test can reset the window, write Conf.ini or
    // Recent.lst, and build again to make the new window read them.
    Build();
  }
  void Build() {
    window = std::make_unique<MainWindow>(ui, Folder());
    window->show();
    // Waiting until the window is exposed lets geometry and visibility checks see laid-out
    // widgets. processEvents then flushes the events queued while showing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
  }
  std::string Folder() const { return dir.path().toStdString(); }

  template <class T>
  T* Child(const char* name) {
    // findChild searches all descendants by object name. It returns nullptr when no child has that
    // name and type.
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  QMenu* Menu(const QString& title) {
    // Titles are compared as exact text, and nullptr is returned when no menu-bar entry matches.
    for (QAction* a : window->menuBar()->actions())
      if (a->text() == title) return a->menu();
    return nullptr;
  }
  // Returns nullptr if either the menu or the caption is missing. Most callers dereference the
  // result straight away.
  QAction* Item(const QString& menu, const QString& caption) {
    QMenu* m = Menu(menu);
    if (!m) return nullptr;
    for (QAction* a : m->actions())
      if (a->text() == caption) return a;
    return nullptr;
  }
  // A photo of one colour written as PNG in the test folder.
  QString MakePhoto(int w, int h, const char* name = "photo.png") {
    QImage img(w, h, QImage::Format_RGB32);
    // The tests compare against this colour later, either directly or as its negative (55, 215,
    // 245).
    img.fill(QColor(200, 40, 10));
    const QString path = dir.path() + "/" + name;
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
  }
  void OpenThroughToolbar(const QString& path) {
    // The path is queued before the click because the click runs the Open command synchronously,
    // and the scripted dialog answers with this path.
    ui.paths.push_back(path.toStdString());
    QToolButton* open = Child<QToolButton>("Open");
    ASSERT_NE(open, nullptr);
    open->click();
  }

  QTemporaryDir dir;
  ScriptedUI ui;
  std::unique_ptr<MainWindow> window;
};

// --- Building ---------------------------------------------------------------

TEST_F(MainWindowTest, BuildsItsNamedControls) {
  EXPECT_EQ(window->objectName(), "MainWindow");
  EXPECT_EQ(window->windowTitle(), "Velmora");
  // 877 x 701 is the size with no Conf.ini in the folder.
  EXPECT_EQ(window->size(), QSize(877, 701));

  auto* moda = Child<QComboBox>("Moda");
  ASSERT_NE(moda, nullptr);
  const char* modes[] = {"Open Photo", "Edit",        "Filters",  "Greeting Cards", "Picture Frames", "Frame Generator",
                         "Accent",     "Collages",    "Masks",    "Borders",        "Clip Art",       "Captions"};
  ASSERT_EQ(moda->count(), 12);
  // Streaming the index into the failure message names which of the twelve modes differs.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(moda->itemText(i), modes[i]) << i;
  EXPECT_EQ(moda->currentIndex(), 0);

  auto* tabs = Child<QStackedWidget>("GoldTabs");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 12);
  EXPECT_EQ(tabs->currentIndex(), 0);

  auto* isc = Child<QSlider>("ISC");
  ASSERT_NE(isc, nullptr);
  EXPECT_EQ(isc->minimum(), 1);
  EXPECT_EQ(isc->maximum(), 800);

  auto* imaga = Child<CanvasWidget>("Imaga");
  ASSERT_NE(imaga, nullptr);
  // Comparing addresses checks that the widget draws the document's own canvas, not a copy of it.
  EXPECT_EQ(&imaga->Canvas(), &window->Doc().Imaga());

  auto* wait = Child<QProgressBar>("WAIT");
  ASSERT_NE(wait, nullptr);
  // The progress bar stays hidden until progress is reported (see
  // ProgressShowsTheBarAndAHundredHidesIt).
  EXPECT_FALSE(wait->isVisible());

  // Panel 0 holds the guidance, panel 1 the photo size and panel 2 the scale. Before any photo,
  // only the guidance is filled.
  EXPECT_EQ(window->PanelText(0),
            "Open new photo or choose recent file. In order to scale the image use mouse wheel");
  EXPECT_EQ(window->PanelText(1), "");
  EXPECT_EQ(window->PanelText(2), "");
}

TEST_F(MainWindowTest, ToolbarHasSixButtonsWithPicturesAboveCaptions) {
  const char* captions[] = {"Open", "Effects", "Preview", "Save", "Print", "Templates"};
  // Starting at -1 lets the first button pass at x = 0. After that, each x must be strictly
  // greater, which checks the left-to-right order of the captions.
  int lastX = -1;
  for (const char* c : captions) {
    auto* b = Child<QToolButton>(c);
    ASSERT_NE(b, nullptr) << c;
    EXPECT_EQ(b->text(), c);
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(b->icon().isNull()) << c;
    EXPECT_EQ(b->size(), QSize(113, 89));
    // Positions are mapped into window coordinates so that buttons with different parents can be
    // compared.
    const int x = b->mapTo(window.get(), QPoint()).x();
    EXPECT_GT(x, lastX) << c;
    lastX = x;
  }
  EXPECT_EQ(Child<QToolButton>("ActualSizeButton")->toolTip(), "Actual Size");
  EXPECT_EQ(Child<QToolButton>("FitToWindowButton")->toolTip(), "Fit To Window");
}

TEST_F(MainWindowTest, MenusHoldTheirItemsAndShortcutsInOrder) {
  struct Expected {
    const char* menu;
    std::vector<std::string> items;
  };
  const Expected table[] = {
      {"File",
       {"Open New Photo [Ctrl+O]", "Effects Browser [Ctrl+G]", "Save As... [Ctrl+S]", "-",
        "Export to... {BMP, JPEG, PNG, GIF, TIFF}", "Optimize JPEG", "Print [Ctrl+P]", "-", "Exit [F10]"}},
      {"Edit", {"Undo [Ctrl+Z]", "Redo [Ctrl+Y]", "-", "Return To Original", "Copy [Ctrl+C]"}},
      {"Image",
       {"Flip {Mirror, Vertical}", "Resize", "Auto Enhance", "-", "Grayscale", "Shadow", "Sharp", "Blur"}},
      {"View",
       {"Actual Size [Ctrl+A]", "Fit to Window [Ctrl+F]", "-", "Background", "Skins Support {Enabled, Disabled}",
        "Skins", "Side Panel {Right, Left}"}},
      {"Help",
       {"Help [F1]", "Tutorial", "Examples On The Web", "New Templates", "-", "Velmora On The Web", "About"}},
  };
  std::vector<std::string> titles;
  for (QAction* a : window->menuBar()->actions()) titles.push_back(a->text().toStdString());
  // The menu-bar order is checked separately, because the table loop below finds each menu by its
  // title.
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Image", "View", "Help"}));
  for (const Expected& e : table) {
    QMenu* m = Menu(e.menu);
    ASSERT_NE(m, nullptr) << e.menu;
    std::vector<std::string> got;
    // The skins depend on the desktop: only the item itself is checked.
    for (QAction* a : m->actions()) got.push_back(Describe(a, a->text() != "Skins"));
    EXPECT_EQ(got, e.items) << e.menu;
  }
}

TEST_F(MainWindowTest, HistoryAndImageItemsStartDisabled) {
  EXPECT_FALSE(Item("Edit", "Undo")->isEnabled());
  EXPECT_FALSE(Item("Edit", "Redo")->isEnabled());
  QMenu* image = Menu("Image");
  // Emitting aboutToShow runs whatever refreshes the menu on opening, without popping the menu up.
  emit image->aboutToShow();
  for (QAction* a : image->actions()) {
    if (a->isSeparator()) continue;
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  }
}

// --- Opening and the status panels ----------------------------------------------

TEST_F(MainWindowTest, OpeningASmallPhotoShowsItAtActualSize) {
  const QString path = MakePhoto(40, 30);
  OpenThroughToolbar(path);

  // ScriptedUI records each dialog it is asked to show, and the Open dialog comes first.
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.front().what, "open");
  EXPECT_EQ(ui.shown.front().text, "Open Photo Dialog");
  // No message means the file was read without error.
  EXPECT_TRUE(ui.Messages().empty());

  EXPECT_EQ(window->Doc().Layer0().Width(), 40);
  EXPECT_EQ(window->PanelText(1), "40 x 30");
  EXPECT_EQ(window->PanelText(2), "Scale: 100%");
  // The slider follows the zoom, so 100 % puts it at 100.
  EXPECT_EQ(Child<QSlider>("ISC")->value(), 100);
  // Opening leads to the Edit mode, and the window shows it.
  EXPECT_EQ(Child<QComboBox>("Moda")->currentIndex(), int(mdEdit));
  EXPECT_EQ(Child<QStackedWidget>("GoldTabs")->currentIndex(), int(mdEdit));
  EXPECT_EQ(window->PanelText(0), QString::fromStdString(window->Doc().Guidance()));
  EXPECT_EQ(window->PanelText(0), "Edit photo");
  // The Image menu has a photo to work on now.
  QMenu* image = Menu("Image");
  emit image->aboutToShow();
  EXPECT_TRUE(Item("Image", "Resize")->isEnabled());
}

TEST_F(MainWindowTest, OpeningALargePhotoFitsItJustBelowTheExactFit) {
  OpenThroughToolbar(MakePhoto(3000, 2400));
  const double zoom = window->Doc().Imaga().Zoom();
  EXPECT_LT(zoom, 100);
  // The fit lands one below the exact fit. For example, an optimal zoom of 30.5 would give 29.5,
  // shown rounded.
  EXPECT_DOUBLE_EQ(zoom, window->Doc().Imaga().OptimalZoom() - 1);
  EXPECT_EQ(window->PanelText(1), "3000 x 2400");
  // nearbyint rounds to even in the default mode, so 29.5 would read "Scale: 30%". QString::arg of
  // a whole double prints no decimals.
  EXPECT_EQ(window->PanelText(2), QString("Scale: %1%").arg(std::nearbyint(zoom)));
  EXPECT_EQ(Child<QSlider>("ISC")->value(), int(std::nearbyint(zoom)));
}

// The guidance panel gives way in a narrow window: the size and the zoom
// stay whole, inside the status bar, whatever the guidance says.
TEST_F(MainWindowTest, ANarrowWindowKeepsTheSizeAndZoomPanelsWhole) {
  OpenThroughToolbar(MakePhoto(3000, 2400));
  // Two hundred characters is wider than the status bar at any of the tested widths.
  window->Doc().SetGuidance(std::string(200, 'x'));
  // The widths start at the default 877 and shrink, with a relayout after each.
  for (const int width : {877, 800, 700}) {
    window->resize(width, window->height());
    QApplication::processEvents();
    QStatusBar* bar = window->statusBar();
    for (const int panel : {1, 2}) {
      auto* label = bar->findChild<QLabel*>(QStringLiteral("StataPanel%1").arg(panel));
      ASSERT_NE(label, nullptr);
      const QRect r = label->geometry();
      // A right edge inside the bar means the panel is not pushed past it. A width at least the
      // size hint means the text is not squeezed.
      EXPECT_LE(r.right(), bar->width()) << width << " wide, panel " << panel;
      EXPECT_GE(r.width(), label->sizeHint().width()) << width << " wide, panel " << panel;
    }
  }
}

TEST_F(MainWindowTest, AFileThatCannotBeReadChangesNothing) {
  QFile bad(dir.path() + "/bad.png");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // A .png name with text content, so loading fails.
  bad.write("not a picture");
  bad.close();
  OpenThroughToolbar(bad.fileName());
  // Exactly one message is shown. The size panel stays empty and the selector stays on Open Photo.
  EXPECT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(window->PanelText(1), "");
  EXPECT_EQ(Child<QComboBox>("Moda")->currentIndex(), 0);
}

TEST_F(MainWindowTest, RecentPhotosAreListedAndOpenOnActivation) {
  const QString first = MakePhoto(20, 10, "first.png");
  const QString second = MakePhoto(30, 15, "second.png");
  OpenThroughToolbar(first);
  OpenThroughToolbar(second);
  // Back in Open Photo, the list is refilled, newest first.
  Child<QComboBox>("Moda")->setCurrentIndex(mdOpenPhoto);
  auto* recent = Child<ThumbnailGrid>("RecentPhoto");
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->Count(), 2);
  EXPECT_EQ(recent->ItemPath(0), second);
  EXPECT_EQ(recent->Caption(0), "second.png");
  EXPECT_EQ(recent->ItemPath(1), first);
  // Nothing selected opens nothing.
  recent->SetSelectedIndex(-1);
  emit recent->DoubleClicked(-1);
  EXPECT_EQ(window->PanelText(1), "30 x 15");
  recent->SetSelectedIndex(1);
  emit recent->DoubleClicked(1);
  EXPECT_EQ(window->PanelText(1), "20 x 10");
  // Reopening the older photo from the list leaves the newer one at the front of the recent
  // entries.
  EXPECT_EQ(window->Doc().Recent().Entries().front(), second.toStdString());
}

TEST_F(MainWindowTest, BeforeAPhotoZoomChangesLeaveTheSizeAndScalePanelsEmpty) {
  // With no photo, the zoom change must not fill the size or scale panels.
  window->Doc().Imaga().SetZoom(250);
  EXPECT_EQ(window->PanelText(1), "");
  EXPECT_EQ(window->PanelText(2), "");
}

// --- Zoom --------------------------------------------------------------------------

TEST_F(MainWindowTest, SliderAndZoomStayCoupled) {
  OpenThroughToolbar(MakePhoto(40, 30));
  LayerCanvas& c = window->Doc().Imaga();
  auto* isc = Child<QSlider>("ISC");

  // Canvas to slider: the slider and the scale panel take the new zoom.
  c.SetZoom(250);
  EXPECT_EQ(isc->value(), 250);
  EXPECT_EQ(window->PanelText(2), "Scale: 250%");

  // Slider to canvas: moving the slider sets the zoom.
  isc->setValue(50);
  EXPECT_DOUBLE_EQ(c.Zoom(), 50);
  EXPECT_EQ(window->PanelText(2), "Scale: 50%");

  // The slider rounds halves to even.
  c.SetZoom(62.5);
  EXPECT_EQ(isc->value(), 62);
  EXPECT_DOUBLE_EQ(c.Zoom(), 62);  // the slider moved, so its handler set the zoom

  // A zoom beyond the range from inside it is pulled back to the limit...
  c.SetZoom(1000);
  EXPECT_EQ(isc->value(), 800);
  EXPECT_DOUBLE_EQ(c.Zoom(), 800);
  // ...but once the slider rests there, further steps stay.
  c.SetZoom(900);
  EXPECT_EQ(isc->value(), 800);
  EXPECT_DOUBLE_EQ(c.Zoom(), 900);
  EXPECT_EQ(window->PanelText(2), "Scale: 900%");
}

TEST_F(MainWindowTest, ActualSizeFitToWindowAndTheWheel) {
  OpenThroughToolbar(MakePhoto(3000, 2400));
  LayerCanvas& c = window->Doc().Imaga();
  auto* isc = Child<QSlider>("ISC");
  // The fitted zoom is stored so that Fit To Window can be checked to return exactly to it.
  const double fitted = c.Zoom();

  Child<QToolButton>("ActualSizeButton")->click();
  EXPECT_DOUBLE_EQ(c.Zoom(), 100);
  EXPECT_EQ(isc->value(), 100);
  EXPECT_EQ(window->PanelText(2), "Scale: 100%");

  Child<QToolButton>("FitToWindowButton")->click();
  EXPECT_DOUBLE_EQ(c.Zoom(), fitted);

  Item("View", "Actual Size")->trigger();
  EXPECT_DOUBLE_EQ(c.Zoom(), 100);
  Item("View", "Fit to Window")->trigger();
  EXPECT_DOUBLE_EQ(c.Zoom(), fitted);

  // The wheel away from the user zooms out by 8 % of 100; the slider follows.
  c.SetZoom(100);
  QAbstractScrollArea* view = window->Canvas();
  QWidget* port = view->viewport();
  const QPoint p(10, 10);
  // An angle delta of (0, 120) is one wheel notch with positive y, which in Qt means away from the
  // user: 100 - 8 = 92.
  QWheelEvent e(QPointF(p), QPointF(port->mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  // The event goes to the viewport, the widget that receives wheel input in a scroll area.
  QApplication::sendEvent(port, &e);
  EXPECT_DOUBLE_EQ(c.Zoom(), 92);
  EXPECT_EQ(isc->value(), 92);
  EXPECT_EQ(window->PanelText(2), "Scale: 92%");
}

TEST_F(MainWindowTest, ProgressShowsTheBarAndAHundredHidesIt) {
  auto* wait = Child<QProgressBar>("WAIT");
  // Any value below 100 shows the bar with that value. 100 hides it and resets it to 0.
  window->Doc().Imaga().OnProgress(40);
  EXPECT_TRUE(wait->isVisible());
  EXPECT_EQ(wait->value(), 40);
  window->Doc().Imaga().OnProgress(100);
  EXPECT_FALSE(wait->isVisible());
  EXPECT_EQ(wait->value(), 0);
}

// --- History -----------------------------------------------------------------------

TEST_F(MainWindowTest, UndoAndRedoItemsFollowTheDocument) {
  OpenThroughToolbar(MakePhoto(40, 30));
  QAction* undo = Item("Edit", "Undo");
  QAction* redo = Item("Edit", "Redo");
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  // Layer 0's first pixel is kept to tell the negative (red 200 becomes 55) from the original.
  const IETriple before = window->Doc().Layer0().Pixel24(0, 0);

  // The label passed to ApplyAndCommit appears in the item text, giving "Undo Edit".
  window->Doc().ApplyAndCommit("Edit", [](LayerCanvas& c) { c.Proc().Negative(); return true; });
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "Undo Edit");
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_NE(window->Doc().Layer0().Pixel24(0, 0).r, before.r);

  // After one undo nothing is left to undo, and the undone step becomes redoable under its label.
  undo->trigger();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());
  EXPECT_EQ(redo->text(), "Redo Edit");
  EXPECT_EQ(window->Doc().Layer0().Pixel24(0, 0).r, before.r);

  redo->trigger();
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_NE(window->Doc().Layer0().Pixel24(0, 0).r, before.r);

  // Return To Original reads the file again, undoably.
  Item("Edit", "Return To Original")->trigger();
  EXPECT_EQ(window->Doc().Layer0().Pixel24(0, 0).r, before.r);
  EXPECT_EQ(undo->text(), "Undo Return To Original");
}

// --- Modes -------------------------------------------------------------------------

TEST_F(MainWindowTest, TheSelectorShowsThePageAndItsGuidance) {
  OpenThroughToolbar(MakePhoto(40, 30));
  // Setting the index alone drives the document mode, the visible page and the guidance text.
  Child<QComboBox>("Moda")->setCurrentIndex(mdGreetingCards);
  EXPECT_EQ(window->Doc().Mode(), int(mdGreetingCards));
  EXPECT_EQ(Child<QStackedWidget>("GoldTabs")->currentIndex(), int(mdGreetingCards));
  EXPECT_EQ(window->PanelText(0), "Choose a template and press Preview");
}

TEST_F(MainWindowTest, ActivationDropsUnappliedPreviewLayers) {
  OpenThroughToolbar(MakePhoto(40, 30));
  LayerCanvas& c = window->Doc().Imaga();
  // An extra layer stands for an unapplied preview. A WindowActivate event must drop it and keep
  // layer 0, still 40 pixels wide.
  c.AddLayer(IEBitmap(10, 10, IEPixelFormat::ie24RGB));
  ASSERT_EQ(c.LayerCount(), 2);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(window.get(), &activate);
  EXPECT_EQ(c.LayerCount(), 1);
  EXPECT_EQ(window->Doc().Layer0().Width(), 40);
}

// --- Settings and closing ----------------------------------------------------------

TEST_F(MainWindowTest, SettingsAreReadAtStart) {
  // The window is destroyed before the files are written. Build then constructs a new one that
  // reads them at start.
  window.reset();
  QFile conf(dir.path() + "/Conf.ini");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // Lines end in CRLF. Color names a colour constant rather than a number.
  conf.write("[Base]\r\nWindow=Custom\r\nLeft=20\r\nTop=30\r\nWidth=900\r\nHeight=720\r\nColor=clWhite\r\n"
             "Panel=Left\r\n");
  conf.close();
  QFile recent(dir.path() + "/Recent.lst");
  ASSERT_TRUE(recent.open(QIODevice::WriteOnly));
  // One path per line. The files need not exist for the list to hold them, as the count of 2
  // shows.
  recent.write("/photos/a.jpg\r\n/photos/b.jpg\r\n");
  recent.close();
  Build();

  EXPECT_EQ(window->size(), QSize(900, 720));
  EXPECT_EQ(window->Doc().Imaga().Background(), clWhite);
  EXPECT_EQ(window->SidePanelSide(), PanelSide::Left);
  // Index 1 of the Side Panel submenu is Left, and it must show as checked.
  EXPECT_TRUE(Item("View", "Side Panel")->menu()->actions().at(1)->isChecked());
  QWidget* side = Child<QWidget>("sPanel2");
  // A side panel further left than the canvas means it was placed on the left at start.
  EXPECT_LT(side->mapTo(window.get(), QPoint()).x(), window->Canvas()->mapTo(window.get(), QPoint()).x());
  auto* list = Child<ThumbnailGrid>("RecentPhoto");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->ItemPath(0), "/photos/a.jpg");
  EXPECT_EQ(list->BackgroundColor(), QColor(255, 255, 255));
}

// Geometry from another screen or a hand edit: the window lies within the
// screen and is no larger than it, and that is what is written back.
TEST_F(MainWindowTest, TheWindowAlwaysLiesWithinTheScreen) {
  struct Case {
    const char* name;
    const char* geometry;
  } cases[] = {
      {"beside the screen", "Left=2600\r\nTop=-900\r\nWidth=700\r\nHeight=500\r\n"},
      {"larger than the screen", "Left=10\r\nTop=20\r\nWidth=5000\r\nHeight=3000\r\n"},
      {"huge", "Left=2000000000\r\nTop=-2000000000\r\nWidth=2000000000\r\nHeight=2000000000\r\n"},
  };
  // availableGeometry leaves out areas such as taskbars, which is the space the window must fit.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    QFile conf(dir.path() + "/Conf.ini");
    // Truncate empties the file, so a shorter case leaves no tail of a longer earlier one.
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(QByteArray("[Base]\r\nWindow=Custom\r\n") + c.geometry);
    conf.close();
    Build();
    // Where the window stands and its size, as Conf.ini keeps them.
    const QRect placed(window->pos(), window->size());
    // contains requires the whole rectangle inside the screen. The "huge" case uses values near
    // the int limits.
    ASSERT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << " x "
                                         << placed.height();
    // Closing writes Conf.ini. A fresh Settings loads it back, so what was written is checked, not
    // only what is shown.
    ASSERT_TRUE(window->close());
    Settings written(Folder());
    written.Load();
    EXPECT_TRUE(screen.contains(QRect(written.Left, written.Top, written.Width, written.Height)));
  }
}

TEST_F(MainWindowTest, SidePanelMovesFromTheMenu) {
  QWidget* side = Child<QWidget>("sPanel2");
  // processEvents lets the relayout after a trigger take effect before the position is read.
  auto sideX = [&] { QApplication::processEvents(); return side->mapTo(window.get(), QPoint()).x(); };
  auto canvasX = [&] { return window->Canvas()->mapTo(window.get(), QPoint()).x(); };
  // With no Conf.ini, the side panel starts on the right of the canvas.
  EXPECT_GT(sideX(), canvasX());
  QMenu* sidePanel = Item("View", "Side Panel")->menu();
  sidePanel->actions().at(1)->trigger();  // Left
  EXPECT_EQ(window->SidePanelSide(), PanelSide::Left);
  EXPECT_LT(sideX(), canvasX());
  sidePanel->actions().at(0)->trigger();  // Right
  EXPECT_EQ(window->SidePanelSide(), PanelSide::Right);
  EXPECT_GT(sideX(), canvasX());
}

TEST_F(MainWindowTest, ClosingUnchangedAsksNothingAndWritesTheSettings) {
  const QString path = MakePhoto(40, 30);
  OpenThroughToolbar(path);
  // Clearing the record of the Open dialog leaves only what closing shows.
  ui.shown.clear();
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(ui.shown.empty());

  QFile conf(dir.path() + "/Conf.ini");
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  const QByteArray text = conf.readAll();
  EXPECT_TRUE(text.contains("Window=Custom")) << text.toStdString();
  EXPECT_TRUE(text.contains("Panel=Right")) << text.toStdString();
  QFile recent(dir.path() + "/Recent.lst");
  ASSERT_TRUE(recent.open(QIODevice::ReadOnly));
  // Recent.lst holds the single opened path ending in CRLF, and nothing else.
  EXPECT_EQ(recent.readAll(), (path + "\r\n").toUtf8());
}

TEST_F(MainWindowTest, ClosingAfterAChangeAsksAndCancelKeepsTheWindow) {
  OpenThroughToolbar(MakePhoto(40, 30));
  window->Doc().ApplyAndCommit("Edit", [](LayerCanvas& c) { c.Proc().Negative(); return true; });
  ui.shown.clear();
  // Cancel makes close return false and keeps the window. No Conf.ini is written yet.
  ui.answers = {Answer::Cancel};
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].what, "question");
  EXPECT_EQ(ui.shown[0].text, "Do you want to save changes?");
  EXPECT_FALSE(QFile::exists(dir.path() + "/Conf.ini"));

  // No closes without saving, and the settings are written.
  ui.answers = {Answer::No};
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(QFile::exists(dir.path() + "/Conf.ini"));
}

// --- Skins ------------------------------------------------------------------------

TEST_F(MainWindowTest, SkinsComeFromTheFolderBesideTheProgramAndReachConfIni) {
  // Skins are read from a Skins folder beside the program, so a temporary program folder is built
  // with three skin files.
  window.reset();
  QTemporaryDir exe;
  ASSERT_TRUE(QDir(exe.path()).mkdir("Skins"));
  for (const char* name : {"Slate", "Amber", "Dusk"}) {
    QFile f(exe.path() + "/Skins/" + name + ".skin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only Slate starts with S. It gets button 223344 and status bar 112233; Amber and Dusk get
    // aa7722 and 445566.
    const bool slate = name[0] == 'S';
    f.write(QByteArray("Window=#334455\nButton=#") + (slate ? "223344" : "aa7722") +
            "\n[StyleSheet]\nQStatusBar#Stata { background: #" + (slate ? "112233" : "445566") + "; }\n");
  }
  QFile conf(dir.path() + "/Conf.ini");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write("[Base]\r\nSkin=Slate\r\n");
  conf.close();
  // The third argument is the program folder the skins are read from.
  window = std::make_unique<MainWindow>(ui, Folder(), exe.path().toStdString());

  QMenu* skins = Item("View", "Skins")->menu();
  ASSERT_NE(skins, nullptr);
  QAction* slate = FindSkinItem(skins, "Slate");
  QAction* amber = FindSkinItem(skins, "Amber");
  ASSERT_TRUE(slate && amber && FindSkinItem(skins, "Dusk"));
  EXPECT_TRUE(slate->isChecked());
  EXPECT_TRUE(qApp->styleSheet().contains("112233"));
  // The canvas's default background, the button face, follows the skin.
  EXPECT_EQ(SystemColor(15), 0x00443322u);
  // Skinable absent: skins are on, and neither item of the pair is checked.
  EXPECT_FALSE(Item("View", "Skins Support")->menu()->actions().at(0)->isChecked());
  EXPECT_FALSE(Item("View", "Skins Support")->menu()->actions().at(1)->isChecked());

  amber->trigger();
  EXPECT_TRUE(qApp->styleSheet().contains("445566"));
  EXPECT_EQ(SystemColor(15), 0x002277AAu);
  // Index 1 of Skins Support is Disabled, and it leaves the application style sheet empty.
  Item("View", "Skins Support")->menu()->actions().at(1)->trigger();  // Disabled
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  window->close();
  // The application's style sheet is shared by every test in the process, so the look is reset
  // after closing.
  ApplyPlainLook();

  // The same QFile object is reopened for reading what closing wrote.
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  const QByteArray text = conf.readAll();
  EXPECT_TRUE(text.contains("Skin=Amber\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Skinable=No\r\n")) << text.toStdString();
}

// --- Output commands ------------------------------------------------------------

TEST_F(MainWindowTest, SaveExportAndCopyReachTheCurrentLayer) {
  OpenThroughToolbar(MakePhoto(40, 30));
  window->Doc().ApplyAndCommit("Edit", [](LayerCanvas& c) { c.Proc().Negative(); return true; });
  ASSERT_TRUE(window->Doc().ImageModified());

  // Toolbar "Save": the dialog starts on JPEG, which asks for the quality.
  ui.shown.clear();
  // A name without an extension gets the .jpg of the starting filter. The queued 90 answers the
  // quality prompt.
  ui.paths = {(dir.path() + "/saved").toStdString()};
  ui.qualities = {90};
  Child<QToolButton>("Save")->click();
  ASSERT_GE(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].what, "save");
  EXPECT_EQ(ui.shown[0].text, "Save As...");
  EXPECT_EQ(ui.shown[1].what, "jpeg quality");
  EXPECT_TRUE(QFile::exists(dir.path() + "/saved.jpg"));
  // A successful save clears the modified flag.
  EXPECT_FALSE(window->Doc().ImageModified());

  // "Export to..." -> "PNG": a name without extension becomes a PNG.
  ui.shown.clear();
  ui.paths = {(dir.path() + "/exported").toStdString()};
  // Index 2 of Export to... is PNG, after BMP and JPEG.
  Item("File", "Export to...")->menu()->actions().at(2)->trigger();
  ASSERT_FALSE(ui.shown.empty());
  // rfind with position 0 tests whether the caption starts with the text. lastFilterIndex is the
  // filter the dialog started on.
  EXPECT_EQ(ui.lastFilters[ui.lastFilterIndex].caption.rfind("Portable Network Graphics", 0), 0u);
  QImage png(dir.path() + "/exported.png");
  ASSERT_FALSE(png.isNull());
  // The saved pixel is the negative of (200, 40, 10).
  EXPECT_EQ(png.pixelColor(0, 0), QColor(255 - 200, 255 - 40, 255 - 10));

  // Clearing first makes sure a stale clipboard image cannot pass the size check.
  QApplication::clipboard()->clear();
  Item("Edit", "Copy")->trigger();
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(40, 30));
  EXPECT_EQ(copied.pixelColor(5, 5), QColor(255 - 200, 255 - 40, 255 - 10));
}

TEST_F(MainWindowTest, SavingIsTheCloseQuestionsYes) {
  OpenThroughToolbar(MakePhoto(40, 30));
  window->Doc().ApplyAndCommit("Edit", [](LayerCanvas& c) { c.Proc().Negative(); return true; });
  // Yes leads to the save dialog, and the queued .bmp path is where the photo goes before closing
  // succeeds.
  ui.answers = {Answer::Yes};
  ui.paths = {(dir.path() + "/on-close.bmp").toStdString()};
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(QFile::exists(dir.path() + "/on-close.bmp"));
}

TEST_F(MainWindowTest, PrintBeforeAPhotoShowsNothing) {
  // A dialog shown here would wait for a user; the command must return.
  Item("File", "Print")->trigger();
  Child<QToolButton>("Print")->click();
  EXPECT_TRUE(ui.shown.empty());
}

// --- Start-up, full-screen preview, background, open dialog ---------------------

TEST_F(MainWindowTest, TheWindowIsBuiltInvisibleAndTheFirstTickRevealsIt) {
  window.reset();
  QFile conf(dir.path() + "/Conf.ini");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  // Window=Max asks for a maximized window at start.
  conf.write("[Base]\r\nWindow=Max\r\n");
  conf.close();
  window = std::make_unique<MainWindow>(ui, Folder());
  // The window starts fully transparent, and the 100 ms Tima timer is already running from the
  // constructor.
  EXPECT_EQ(window->windowOpacity(), 0.0);
  auto* tima = Child<QTimer>("Tima");
  ASSERT_NE(tima, nullptr);
  EXPECT_EQ(tima->interval(), 100);
  EXPECT_TRUE(tima->isActive());
  window->show();
  // Something un-maximizes the window while it is still invisible; the
  // deferred start maximizes it again.
  window->setWindowState(Qt::WindowNoState);
  // QTRY processes events for up to 2 s until the timer stops, meaning its tick has run.
  QTRY_VERIFY_WITH_TIMEOUT(!tima->isActive(), 2000);
  EXPECT_EQ(window->windowOpacity(), 1.0);
  EXPECT_TRUE(window->isMaximized());
}

TEST_F(MainWindowTest, FullScreenPreviewShowsLayerZeroAloneAndForgetsItOnClosing) {
  OpenThroughToolbar(MakePhoto(400, 300));
  LayerCanvas& c = window->Doc().Imaga();
  IEBitmap card(50, 50, IEPixelFormat::ie24RGB);
  c.AddLayer(card);  // a decoration preview on top

  FullScreenPreview* fs = window->FullScreen();
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs->objectName(), "TFullSC");
  EXPECT_EQ(fs->windowTitle(), "Full Screen Preview");
  EXPECT_TRUE(fs->windowFlags() & Qt::WindowStaysOnTopHint);
  // Only layer 0 is passed, so the preview shows the 400 x 300 photo in its own colour and not the
  // 50 x 50 card.
  fs->OpenPicture(window->Doc().Layer0());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fs));
  auto* fsi = fs->findChild<FitImageView*>("FSI");
  ASSERT_NE(fsi, nullptr);
  EXPECT_EQ(fsi->Image().size(), QSize(400, 300));
  EXPECT_EQ(fsi->Image().pixelColor(10, 10), QColor(200, 40, 10));
  EXPECT_TRUE(fs->isMaximized());

  // Escape hides the preview and releases its image. A mouse click below does the same.
  QTest::keyClick(fs, Qt::Key_Escape);
  EXPECT_FALSE(fs->isVisible());
  EXPECT_TRUE(fsi->Image().isNull());

  fs->OpenPicture(window->Doc().Layer0());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fs));
  QTest::mouseClick(fsi, Qt::LeftButton);
  EXPECT_FALSE(fs->isVisible());
  EXPECT_TRUE(fsi->Image().isNull());
}

// Scale is the smaller of view/picture per side, capped at 1, and the result is centred. For 6000
// x 4000 in 1200 x 900: 0.2 gives 1200 x 800 at y = 50. For 3000 x 4000: 0.225 gives 675 x 900 at
// x = 262. A picture of 400 x 300 stays as it is at (400, 300). The 10000 x 1 case is held at one
// pixel high, at y = 399. An empty picture gives an empty rectangle.
TEST(FitImageView, FitsKeepingTheShapeAndNeverEnlarges) {
  struct Case {
    QSize picture, view;
    QRect expected;
  } cases[] = {
      {{6000, 4000}, {1200, 900}, {0, 50, 1200, 800}},    // wider than the view
      {{3000, 4000}, {1200, 900}, {262, 0, 675, 900}},    // taller
      {{400, 300}, {1200, 900}, {400, 300, 400, 300}},    // fits: centred at its size
      {{10000, 1}, {1000, 800}, {0, 399, 1000, 1}},       // never thinner than a pixel
      {{0, 0}, {1000, 800}, {}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(FitImageView::FitRect(k.picture, k.view), k.expected) << k.picture.width() << "x" << k.picture.height();
}

TEST_F(MainWindowTest, BackgroundAsksForAColourAndCancelKeepsIt) {
  QAction* background = Item("View", "Background");
  ASSERT_NE(background, nullptr);
  const Color before = window->Doc().Imaga().Background();
  // With ui.colors empty, the colour dialog is cancelled.
  background->trigger();  // cancelled
  EXPECT_EQ(window->Doc().Imaga().Background(), before);
  ui.colors = {0x00336699};
  background->trigger();
  EXPECT_EQ(window->Doc().Imaga().Background(), 0x00336699u);
  window->close();
  QFile conf(dir.path() + "/Conf.ini");
  ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
  // The colour is written as "$" followed by eight hex digits.
  EXPECT_TRUE(conf.readAll().contains("Color=$00336699"));
}

TEST_F(MainWindowTest, TheOpenDialogPreviewsTheFileUnderTheCursor) {
  const QString photo = MakePhoto(300, 200);
  QStringList filters;
  // Each document filter is turned into Qt's filter string. The dialog starts on the first one.
  for (const auto& f : Document::OpenDialogFilters()) filters << QtUserInterface::QtFilter(f);
  OpenPhotoDialog dialog(window.get(), "Open Photo Dialog", filters, filters.first());
  EXPECT_EQ(dialog.objectName(), "Opena");
  EXPECT_EQ(dialog.windowTitle(), "Open Photo Dialog");
  EXPECT_EQ(dialog.selectedNameFilter(), filters.first());
  // The dialog must be Qt's own rather than the platform one, because it holds the preview grid as
  // a child widget.
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  ThumbnailGrid* preview = dialog.Preview();
  ASSERT_NE(preview, nullptr);

  dialog.ShowPreview(photo);
  ASSERT_EQ(preview->Count(), 1);
  EXPECT_EQ(preview->ItemPath(0), photo);
  dialog.show();
  // The thumbnail becomes Ready only after the dialog is shown and events run, so the state is
  // polled for up to 5 s.
  QTRY_COMPARE_WITH_TIMEOUT(preview->ItemState(0), ThumbnailGrid::ThumbState::Ready, 5000);

  // A folder or an empty path leaves the preview with no item.
  dialog.ShowPreview(dir.path());  // a folder
  EXPECT_EQ(preview->Count(), 0);
  dialog.ShowPreview(QString());
  EXPECT_EQ(preview->Count(), 0);
}

}  // namespace
}  // namespace velmora

