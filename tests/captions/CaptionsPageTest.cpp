// The Captions page's controls reach its logic, and a caption on the real
// canvas widget is edited by keyboard and moved and sized by the mouse.
#include "decor/CaptionsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "decor/TextObjectsWidget.h"
#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "widgets/CanvasWidget.h"

namespace velmora::test {
namespace {

class CaptionsPageTest : public DocumentTest {
 protected:
  // Order matters: the canvas is parented to the window, and the page is handed that window. The
  // window is shown and exposed before any test runs, so mouse and key events sent to the viewport
  // reach a mapped widget.
  void SetUp() override {
    DocumentTest::SetUp();
    settings_ = std::make_unique<Settings>(dir_);
    window_ = std::make_unique<QWidget>();
    canvas_ = new CanvasWidget(doc_->Imaga(), window_.get());
    canvas_->setGeometry(0, 0, 500, 400);
    page_ = std::make_unique<CaptionsPage>(PageContext{*doc_, *settings_, dir_, window_.get()});
    window_->resize(500, 400);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  void TearDown() override {
    // The page goes before the window it was handed. The canvas is the window's child, so
    // resetting the window deletes it too. The document fixture is torn down last.
    page_.reset();
    window_.reset();
    DocumentTest::TearDown();
  }
  template <class T>
  T* Control(const char* name) {
    // findChild searches the whole page tree by object name. A missing control records a failure
    // naming it, but the test continues with the null pointer.
    T* c = page_->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QWidget* Viewport() { return canvas_->viewport(); }
  // Types `text` as a keyboard would, whatever the script.
  static void Type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
      // The key code stays unknown and only the event text carries the character, so letters with
      // no Qt key code, such as Cyrillic ones, still reach the editor.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
      QApplication::sendEvent(w, &release);
    }
  }
  // The viewport point over image point (x, y).
  QPoint At(double x, double y) { return canvas_->ImageToViewport().map(QPointF(x, y)).toPoint(); }

  std::unique_ptr<Settings> settings_;
  std::unique_ptr<QWidget> window_;
  CanvasWidget* canvas_ = nullptr;
  std::unique_ptr<CaptionsPage> page_;
};

TEST_F(CaptionsPageTest, ControlsStyleTheCaptionAndOkRendersIt) {
  OpenPhoto(1, 400, 300);
  doc_->SetMode(mdCaptions);
  auto* ok = Control<QPushButton>("sButton25");
  auto* cancel = Control<QPushButton>("sButton26");
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_EQ(Control<QComboBox>("FontKind")->currentText().toStdString(), page_->Logic().style.font);
  EXPECT_EQ(Control<QComboBox>("FontPosa")->currentText(), "Center");
  EXPECT_EQ(Control<QComboBox>("FontForma")->currentText(), "Linear");
  EXPECT_EQ(Control<QComboBox>("FontName")->currentText(), "None");
  EXPECT_FALSE(Control<QCheckBox>("FontShad")->isChecked());

  // The queued No answers the multi-line question, so the caption is single-line and the shape
  // combo stays usable.
  ui_.answers = {Answer::No};
  Control<QPushButton>("sButton27")->click();
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_TRUE(cancel->isEnabled());
  EXPECT_EQ(Control<QSpinBox>("FontSize")->value(), 18);
  const TextObject& o = page_->Logic().Objects().Object(0);
  Control<QSpinBox>("FontSize")->setValue(30);
  // The page converts points to pixels by 4/3: 30 points gives 40 pixels, as 24 gives 32.
  EXPECT_EQ(o.font.height, 40);
  Control<QComboBox>("FontForma")->setCurrentIndex(3);
  // Shape index 3 gives the 361-point curve, the count the cosine wave produces.
  EXPECT_EQ(o.curve.size(), 361u);
  Control<QComboBox>("FontName")->setCurrentIndex(1);
  EXPECT_TRUE(o.font.bold);
  Control<QComboBox>("FontPosa")->setCurrentIndex(0);
  EXPECT_EQ(o.alignment, 0);
  Control<QCheckBox>("FontShad")->setChecked(true);
  EXPECT_TRUE(o.shadow.enabled);
  // The stubbed colour dialog returns the queued colour, which goes straight to the selected
  // caption.
  ui_.colors = {0x123456};
  Control<QPushButton>("FontColora")->click();
  EXPECT_EQ(o.colour, 0x123456u);
  auto* fonts = Control<QComboBox>("FontKind");
  ASSERT_GT(fonts->count(), 0);
  fonts->setCurrentIndex(fonts->count() - 1);
  EXPECT_EQ(o.font.face, fonts->currentText().toStdString());

  const IEBitmap photo = doc_->Layer0();
  // OK flattens the caption into layer 0 and empties the object list. Cancel after that brings
  // back the photo's pixels.
  ok->click();
  EXPECT_FALSE(SamePixels(doc_->Layer0(), photo));
  EXPECT_EQ(page_->Logic().Objects().Count(), 0);
  cancel->click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  // Any later run of the mode handler disables OK again.
  doc_->ModaChange();
  EXPECT_FALSE(ok->isEnabled());
}

TEST_F(CaptionsPageTest, MultiLineCaptionDisablesTheShape) {
  OpenPhoto(1, 300, 200);
  ui_.answers = {Answer::Yes};
  // Yes makes a multi-line caption, which takes the shape away. Adding again with No replaces it
  // and gives the shape back.
  Control<QPushButton>("sButton27")->click();
  EXPECT_FALSE(Control<QComboBox>("FontForma")->isEnabled());
  ui_.answers = {Answer::No};
  Control<QPushButton>("sButton27")->click();
  EXPECT_TRUE(Control<QComboBox>("FontForma")->isEnabled());
}

TEST_F(CaptionsPageTest, DoubleClickEditsByKeyboardAndTheMouseMovesAndSizes) {
  OpenPhoto(1, 400, 300);
  doc_->SetMode(mdCaptions);
  // At zoom 100, a viewport offset of one pixel is one image pixel, so the drags below move the
  // box by exactly their offsets.
  doc_->Imaga().SetZoom(100);
  ui_.answers = {Answer::No};
  Control<QPushButton>("sButton27")->click();
  TextObjects& objs = page_->Logic().Objects();
  const TextObject& o = objs.Object(0);
  // For the 400 x 300 photo, 40 and 360 are a tenth in from each side, and 210 and 240 are 70% and
  // 80% of the height.
  ASSERT_EQ(std::vector<int>({o.left, o.top, o.right, o.bottom}), std::vector<int>({40, 210, 360, 240}));

  // Double-click: a borderless one-line editor over the caption; typing
  // and Return give the text back.
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, At(200, 225));
  // Editor() is null whenever no caption is being edited, so the cast fails only if no editor
  // opened or it is not a line edit.
  auto* editor = qobject_cast<QLineEdit*>(page_->OnCanvas()->Editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->hasFrame());
  EXPECT_EQ(objs.Editing(), 0);
  Type(editor, QStringLiteral("Café на море"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(o.text, "Café на море");
  EXPECT_EQ(objs.Editing(), -1);
  EXPECT_EQ(page_->OnCanvas()->Editor(), nullptr);

  // Escape leaves the text as it was.
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, At(200, 225));
  ASSERT_NE(page_->OnCanvas()->Editor(), nullptr);
  QTest::keyClicks(page_->OnCanvas()->Editor(), "lost");
  QTest::keyClick(page_->OnCanvas()->Editor(), Qt::Key_Escape);
  EXPECT_EQ(o.text, "Café на море");

  // Dragging the caption moves its box.
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, At(200, 225));
  // The move is built by hand so its buttons state shows the left button held during the drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(At(230, 185)), Viewport()->mapToGlobal(QPointF(At(230, 185))),
                   Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(Viewport(), &move);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, At(230, 185));
  // The drag runs from (200, 225) to (230, 185), that is +30, -40. The box 40,210,360,240 becomes
  // 70,170,390,200, keeping its size.
  EXPECT_EQ(std::vector<int>({o.left, o.top, o.right, o.bottom}), std::vector<int>({70, 170, 390, 200}));

  // Its bottom-right grip sizes it; the top-left corner stays.
  const QRect box = page_->OnCanvas()->ScreenBox(o);
  // Index 4 is the bottom-right grip. Moving it by -50, +20 gives right 390-50=340 and bottom
  // 200+20=220, while left and top stay.
  const QPoint grip = CanvasWidget::GripCentres(box)[4];
  QTest::mousePress(Viewport(), Qt::LeftButton, {}, grip);
  QMouseEvent drag(QEvent::MouseMove, QPointF(grip + QPoint(-50, 20)),
                   Viewport()->mapToGlobal(QPointF(grip + QPoint(-50, 20))), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(Viewport(), &drag);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, grip + QPoint(-50, 20));
  EXPECT_EQ(std::vector<int>({o.left, o.top, o.right, o.bottom}), std::vector<int>({70, 170, 340, 220}));

  // A press beside it unselects it: the page's controls then go to the defaults.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(20, 20));
  EXPECT_TRUE(objs.Selected().empty());
  Control<QSpinBox>("FontSize")->setValue(40);
  // With nothing selected, the size goes to the defaults only; the existing caption keeps its
  // height.
  EXPECT_NE(o.font.height, PointsToPixels(40));
  EXPECT_EQ(objs.defaults.font.height, PointsToPixels(40));
}

TEST_F(CaptionsPageTest, ATextBoxTakesLinesAndEndsWithCtrlReturn) {
  OpenPhoto(1, 400, 300);
  doc_->Imaga().SetZoom(100);
  ui_.answers = {Answer::Yes};
  // Yes gives a multi-line caption, whose editor is a plain-text edit.
  Control<QPushButton>("sButton27")->click();
  const TextObject& o = page_->Logic().Objects().Object(0);
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, At(200, 225));
  auto* editor = qobject_cast<QPlainTextEdit*>(page_->OnCanvas()->Editor());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "first");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "second");
  // In this editor a plain Return adds a newline, and only Ctrl+Return ends the editing and hands
  // the text back.
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(o.text, "first\nsecond");
  EXPECT_EQ(page_->OnCanvas()->Editor(), nullptr);
}

}  // namespace
}  // namespace velmora::test
