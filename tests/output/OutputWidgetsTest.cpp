// The output's Qt side under the offscreen platform: Copy through the real
// clipboard, the "JPEG Compression" dialog and the "Optimize JPEG" window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>

#include "OutputFixture.h"
#include "widgets/CanvasWidget.h"
#include "output/Clipboard.h"
#include "output/ClipboardRaw.h"
#include "output/JpegOptimizer.h"
#include "output/JpegSimpleDialog.h"
#include "output/VisualJPEG.h"

namespace velmora {
namespace {

using test::Blocks;
using test::OutputTest;
using test::SamePixels;
using test::Smooth;

// ---------------------------------------------------------------------------
// Copy

class CopyTest : public OutputTest {};

// Copy puts the current layer on the clipboard and not the composition: first layer 1, the
// decoration, which AddLayer left current, and then layer 0.
TEST_F(CopyTest, CurrentLayerGoesOnTheClipboardInBothForms) {
  const IEBitmap photo = Blocks(21, 13);
  Load(photo);
  const IEBitmap decoration = Smooth(7, 5);
  doc_->Imaga().AddLayer(decoration);  // the current layer, as a decoration preview leaves it
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Text is placed first, so hasText being false later shows that Copy cleared the clipboard
  // before writing.
  clipboard->setText(QStringLiteral("left over"));

  // The first pass expects the decoration and the second the photo, because each pass ends by
  // selecting layer 0.
  for (const IEBitmap* expected : {&decoration, &photo}) {
    ASSERT_TRUE(Copy(*doc_));
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasText());  // emptied first

    // The image other programs paste.
    ASSERT_TRUE(data->hasImage());
    // The image form is compared pixel by pixel with the opaque 24-bit source, so it must have the
    // same size and no alpha channel.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    ASSERT_EQ(image.width(), expected->Width());
    ASSERT_EQ(image.height(), expected->Height());
    EXPECT_FALSE(image.hasAlphaChannel());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const IETriple t = expected->Pixel24(x, y);
        ASSERT_EQ(image.pixel(x, y), qRgb(t.r, t.g, t.b)) << x << "," << y;
      }

    // Our own form, exact.
    IEBitmap back;
    std::string reason;
    // The program's own MIME form is read back, and it must give identical pixels, including the
    // layer's exact size.
    ASSERT_TRUE(ReadRawFromClipboard(back, reason)) << reason;
    EXPECT_TRUE(SamePixels(back, *expected));
    doc_->Imaga().SelectLayer(0);
  }
  // Copying never adds or merges layers: both layers are still there after two copies.
  EXPECT_EQ(doc_->Imaga().LayerCount(), 2);
}

// Alpha set on two pixels must reach the QImage as an alpha channel with the same values and
// survive the raw round trip, while pixels left alone read as 255.
TEST_F(CopyTest, TransparencyReachesBothForms) {
  IEBitmap clip = Blocks(6, 4);
  clip.SetAlpha(1, 2, 0);
  clip.SetAlpha(4, 0, 128);
  QClipboard* clipboard = QGuiApplication::clipboard();
  // CopyToClipboard takes a bitmap directly, with no document involved.
  ASSERT_TRUE(CopyToClipboard(clip, clipboard));
  const QImage image = qvariant_cast<QImage>(clipboard->mimeData()->imageData());
  ASSERT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(1, 2)), 0);
  EXPECT_EQ(qAlpha(image.pixel(4, 0)), 128);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
  IEBitmap back;
  std::string reason;
  ASSERT_TRUE(ReadRawFromClipboard(back, reason)) << reason;
  EXPECT_EQ(back.Alpha(1, 2), 0);
  EXPECT_EQ(back.Alpha(4, 0), 128);
  EXPECT_FALSE(back.AlphaAllOpaque());
}

// With only text on the clipboard, reading fails with a non-empty reason and leaves the 3 x 3
// target as it was.
TEST_F(CopyTest, ClipboardWithoutOurFormIsReportedAndTheTargetKept) {
  QGuiApplication::clipboard()->setText(QStringLiteral("text"));
  IEBitmap out(3, 3, IEPixelFormat::ie8g);
  std::string reason;
  EXPECT_FALSE(ReadRawFromClipboard(out, reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(out.Width(), 3);
  // Damaged data under our type: refused by its validation.
  auto* data = new QMimeData;
  // Six bytes under kRawClipboardMime are not a valid raw image, so reading must fail and leave
  // out at width 3.
  data->setData(QString::fromLatin1(kRawClipboardMime), QByteArray("VLRW\1\0", 6));
  // QClipboard takes ownership of the QMimeData, which is why it is created with new and never
  // deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_FALSE(ReadRawFromClipboard(out, reason));
  EXPECT_EQ(out.Width(), 3);
}

// ---------------------------------------------------------------------------
// "JPEG Compression"

// Lets events run until `done` holds (false when it never does).
bool WaitFor(const std::function<bool()>& done) {
  // Polls up to 500 times with 10 ms of event processing each, about five seconds in all, then
  // returns whatever the condition gives at that point.
  for (int i = 0; i < 500 && !done(); ++i) QTest::qWait(10);
  return done();
}

// Runs `action` once the dialog's modal loop is running.
void WhenShown(QDialog& dialog, std::function<void()> action) {
  // Ask runs a modal loop that blocks the test until the dialog closes, so the action has to come
  // from a timer; parenting it to the dialog deletes it with the dialog.
  auto* timer = new QTimer(&dialog);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, &dialog, [&dialog, timer, action] {
    // Ticks before the dialog is visible do nothing, and stopping the timer before the action
    // makes the action run at most once.
    if (!dialog.isVisible()) return;
    timer->stop();
    action();
  });
  timer->start();
}

TEST(JpegSimpleDialog, LayoutAndRange) {
  JpegSimple dialog;
  EXPECT_EQ(dialog.objectName(), "JpegSimple");
  EXPECT_EQ(dialog.windowTitle(), "JPEG Compression");
  // Equal minimum and maximum sizes mean the dialog cannot be resized.
  EXPECT_EQ(dialog.size(), QSize(188, 107));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  auto labels = dialog.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Image Quality");
  // The spin box accepts 5 to 100 and shows 80 before any Ask.
  EXPECT_EQ(dialog.QualityEdit()->minimum(), 5);
  EXPECT_EQ(dialog.QualityEdit()->maximum(), 100);
  EXPECT_EQ(dialog.QualityEdit()->value(), 80);
  EXPECT_EQ(dialog.SaveButton()->text(), "Save");
}

// Ask shows the dialog with the given value and returns what the spin box holds when it closes;
// all three ways of closing must return the typed 37 and not the 64 given.
TEST(JpegSimpleDialog, EveryWayOfClosingContinuesWithTheValueShown) {
  const struct {
    const char* how;
    std::function<void(JpegSimple&)> close;
  } ways[] = {
      {"button", [](JpegSimple& d) { QTest::mouseClick(d.SaveButton(), Qt::LeftButton); }},
      {"title bar", [](JpegSimple& d) { d.close(); }},
      {"escape", [](JpegSimple& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    JpegSimple dialog;
    WhenShown(dialog, [&] {
      EXPECT_EQ(dialog.QualityEdit()->value(), 64);
      // Typed, not yet confirmed with Enter.
      QLineEdit* edit = dialog.QualityEdit()->findChild<QLineEdit*>();
      edit->selectAll();
      QTest::keyClicks(edit, "37");
      way.close(dialog);
    });
    // WhenShown is set up before Ask because Ask does not return until the dialog has closed.
    EXPECT_EQ(dialog.Ask(64), 37);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST(JpegSimpleDialog, AValueOutsideTheRangeIsShownWithinIt) {
  // Values outside 5 to 100 are clamped when shown: 2 shows as 5 and 130 as 100, and closing at
  // once returns the clamped value.
  for (const auto& [given, shown] : {std::pair{2, 5}, std::pair{130, 100}}) {
    JpegSimple dialog;
    WhenShown(dialog, [&dialog] { dialog.close(); });
    EXPECT_EQ(dialog.Ask(given), shown);
  }
}

// ---------------------------------------------------------------------------
// "Optimize JPEG"

class VisualJpegTest : public OutputTest {
 protected:
  // Finds a child of type T by object name and records a failure when it is missing, still
  // returning the null pointer.
  template <class T>
  T* Child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QString Text(QWidget& w, const char* name) { return Child<QLabel>(w, name)->text(); }
  // Finds a button by its caption and not by object name; a missing caption fails the test and
  // returns null.
  QPushButton* Button(QWidget& w, const char* caption) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text() == QString::fromLatin1(caption)) return b;
    ADD_FAILURE() << caption;
    return nullptr;
  }
  // Builds a vertical wheel event of the given delta at local point (20, 20) and sends it straight
  // to the widget, so focus does not decide which widget receives it.
  static void Wheel(QWidget* target, int delta) {
    QWheelEvent e(QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
  }
};

TEST_F(VisualJpegTest, ControlsAsTheUserSeesThem) {
  VisualJPEG dialog(*doc_, ui_, dir_);
  EXPECT_EQ(dialog.windowTitle(), "Optimize JPEG");
  EXPECT_EQ(dialog.size(), QSize(849, 482));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // SR and DS are the two CanvasWidget views, found by object name.
  auto* sr = Child<CanvasWidget>(dialog, "SR");
  auto* ds = Child<CanvasWidget>(dialog, "DS");
  EXPECT_EQ(sr->size(), QSize(401, 281));
  EXPECT_EQ(ds->size(), QSize(425, 281));
  EXPECT_EQ(sr->Canvas().Background(), clWhite);
  EXPECT_EQ(ds->Canvas().Background(), clWhite);

  QStringList labels;
  for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
  // Fixed captions are found by text; the labels Source and Dest are only required to exist, since
  // their text is filled in when the window is shown.
  for (const char* t : {"Source Image", "Compressed JPEG Image", "Image quality", "Smooth",
                        "In order to scale the image click on it and use mouse wheel. Press Preview to view changes."})
    EXPECT_TRUE(labels.contains(QString::fromLatin1(t))) << t;
  Child<QLabel>(dialog, "Source");
  Child<QLabel>(dialog, "Dest");

  const struct {
    const char* name;
    int min, max, value;
  } sliders[] = {{"Compress", 1, 100, 80}, {"Smooth", 0, 100, 0}};
  for (const auto& s : sliders) {
    auto* slider = Child<QSlider>(dialog, s.name);
    EXPECT_EQ(slider->minimum(), s.min) << s.name;
    EXPECT_EQ(slider->maximum(), s.max) << s.name;
    EXPECT_EQ(slider->value(), s.value) << s.name;
    EXPECT_EQ(slider->tickInterval(), 10) << s.name;
    EXPECT_NE(slider->tickPosition(), QSlider::NoTicks) << s.name;
  }
  auto* optimal = Child<QCheckBox>(dialog, "Optimal");
  EXPECT_EQ(optimal->text(), "Use optimal algorithm");
  EXPECT_FALSE(optimal->isChecked());
  for (const char* b : {"Preview", "Save", "Close"}) Button(dialog, b);
}

// Showing the window compresses once with the initial settings; later slider and checkbox changes
// do nothing until Preview is clicked.
TEST_F(VisualJpegTest, ShowingCompressesAndSlidersWaitForPreview) {
  Load(Smooth(1000, 800));
  VisualJPEG dialog(*doc_, ui_, dir_);
  dialog.show();
  ASSERT_TRUE(WaitFor([&] { return !Text(dialog, "Dest").isEmpty(); }));
  EXPECT_EQ(Text(dialog, "Source"), "Size 2344 Kb");
  const QString first = Text(dialog, "Dest");
  // The compressed caption ends with the quality in use, here the initial 80.
  EXPECT_TRUE(first.endsWith(", Quality  80%")) << first.toStdString();
  // temp.jpg in the test folder holds the trial compression, and its bytes are kept to show that
  // the sliders alone do not rewrite it.
  const std::string trial = ReadBytes(Path("temp.jpg"));

  Child<QSlider>(dialog, "Compress")->setValue(30);
  Child<QSlider>(dialog, "Smooth")->setValue(40);
  Child<QCheckBox>(dialog, "Optimal")->setChecked(true);
  // Processing events first means an unchanged caption cannot be a queued update that simply has
  // not run yet.
  QApplication::processEvents();
  EXPECT_EQ(Text(dialog, "Dest"), first);
  EXPECT_EQ(ReadBytes(Path("temp.jpg")), trial);

  QTest::mouseClick(Button(dialog, "Preview"), Qt::LeftButton);
  // Preview reads the controls into Settings and compresses again, which gives a new caption built
  // from the new size and quality 30 and a different temp.jpg.
  const JpegSettings settings = dialog.Settings();
  EXPECT_EQ(settings.quality, 30);
  EXPECT_EQ(settings.smooth, 40);
  EXPECT_TRUE(settings.optimal);
  EXPECT_EQ(Text(dialog, "Dest").toStdString(),
            JpegOptimizer::DestCaption(dialog.Optimizer().CompressedSize(), 30));
  EXPECT_NE(ReadBytes(Path("temp.jpg")), trial);
  // No message was shown during the whole run.
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(VisualJpegTest, SaveClosesTheWindowAlsoWhenCancelled) {
  Load(Smooth(64, 48));
  // On the first pass no path is queued, so the save dialog gets no name; on the second it is
  // given the bare name kept.
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm);
    if (confirm) ui_.paths = {Path("kept")};
    VisualJPEG dialog(*doc_, ui_, dir_);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return !Text(dialog, "Dest").isEmpty(); }));
    QTest::mouseClick(Button(dialog, "Save"), Qt::LeftButton);
    // The window is hidden after Save on both passes, whether or not a file was written.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(std::filesystem::exists(Path("kept.jpg")), confirm);
    // Files counts the files in the test folder: temp.jpg alone after the cancelled save, and
    // kept.jpg as well after the confirmed one.
    EXPECT_EQ(Files().size(), confirm ? 2u : 1u);  // temp.jpg, and the saved file
  }
}

// The window lives for the run: every showing starts from the photo as it
// is then, and a hidden window keeps no copy of it.
TEST_F(VisualJpegTest, EveryShowingCopiesLayer0Again) {
  // One window is reused for two showings with pictures of different widths.
  VisualJPEG dialog(*doc_, ui_, dir_);
  for (int width : {1000, 500}) {
    Load(Smooth(width, 800));
    dialog.show();
    // Waiting for the source width to match the newly loaded picture shows that each showing
    // copies Layer0 again.
    ASSERT_TRUE(WaitFor([&] { return dialog.Optimizer().SourcePicture().Width() == width; }));
    EXPECT_EQ(Text(dialog, "Source").toStdString(), JpegOptimizer::SourceCaption(width, 800));
    EXPECT_TRUE(SamePixels(dialog.Optimizer().SourcePicture(), doc_->Layer0()));
    QTest::mouseClick(Button(dialog, "Close"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // After Close the optimizer's source picture is down to width 1, so the hidden window holds no
    // copy of the photo.
    EXPECT_EQ(dialog.Optimizer().SourcePicture().Width(), 1);
  }
}

// A view zooms with the wheel only once it has focus, and a click inside it gives it focus.
TEST_F(VisualJpegTest, ViewsScaleWithTheWheelOnlyOnceClicked) {
  Load(Smooth(600, 400));
  VisualJPEG dialog(*doc_, ui_, dir_);
  dialog.show();
  ASSERT_TRUE(WaitFor([&] { return !Text(dialog, "Dest").isEmpty(); }));
  for (const char* name : {"SR", "DS"}) {
    SCOPED_TRACE(name);
    auto* view = Child<CanvasWidget>(dialog, name);
    const double zoom = view->Canvas().Zoom();
    // Before the click the view has no focus, so the wheel leaves its zoom unchanged.
    Wheel(view->viewport(), -120);
    EXPECT_EQ(view->Canvas().Zoom(), zoom);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(view->hasFocus());
    Wheel(view->viewport(), -120);
    // One notch after the click changes the zoom by exactly WheelStep of the old zoom.
    EXPECT_EQ(view->Canvas().Zoom(), zoom + CanvasWidget::WheelStep(zoom));
  }
  // The document's canvas is not the views'.
  EXPECT_EQ(doc_->Imaga().Zoom(), 100);
}

}  // namespace
}  // namespace velmora

