// The Edit page's controls, found by their names, reach its logic, and the
// page shows the logic's state again.
#include "tools/EditPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "widgets/Controls.h"

namespace velmora::test {
namespace {

// The page is built over the test's document, a Settings and dir_. A 400 x 300 photo is opened so
// the preview has something to show.
class EditPageTest : public DocumentTest {
 protected:
  template <class T>
  T* Find(const char* name) {
    // Controls are found by their object names. A missing name records a failure that names the
    // control.
    T* w = page_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void SetUp() override {
    DocumentTest::SetUp();
    settings_ = std::make_unique<Settings>(dir_);
    page_ = std::make_unique<EditPage>(PageContext{*doc_, *settings_, dir_, nullptr});
    OpenPhoto(1, 400, 300);
  }
  void TearDown() override {
    // The page goes before the base teardown because it was given references to *doc_ and
    // *settings_.
    page_.reset();
    DocumentTest::TearDown();
  }
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<EditPage> page_;
};

TEST_F(EditPageTest, ControlsReachTheLogicAndShowItsState) {
  EditTab& t = page_->Logic();
  // Opening the photo in SetUp already put a picture into the preview.
  EXPECT_FALSE(Find<PictureView>("PrevCB")->Shown().isNull());

  Find<QSlider>("EBrid")->setValue(30);
  EXPECT_EQ(t.Position(EditTab::EBrid), 30);

  auto* angle = Find<QLineEdit>("Angle");
  angle->clear();
  // Text typed into the emptied box reaches the logic and also moves the ALV slider.
  QTest::keyClicks(angle, "45");
  EXPECT_EQ(t.Position(EditTab::ALV), 45);
  EXPECT_EQ(Find<QSlider>("ALV")->value(), 45);
  // sBitBtn2 sets the angle to 90, and the text of the box follows.
  QTest::mouseClick(Find<QPushButton>("sBitBtn2"), Qt::LeftButton);
  EXPECT_EQ(t.Position(EditTab::ALV), 90);
  EXPECT_EQ(angle->text(), "90");
  EXPECT_EQ(Find<QPushButton>("sBitBtn1")->text(), " 90 left  ");

  auto* panel = Find<QTabWidget>("EditPanel");
  // Showing the crop page draws a selection on the canvas.
  panel->setCurrentIndex(EditTab::kCrop);
  EXPECT_TRUE(doc_->Imaga().HasSelection());
  Find<QCheckBox>("AsPort")->click();
  auto* props = Find<QComboBox>("Props");
  EXPECT_EQ(props->currentIndex(), -1);
  // The combo box starts with no item chosen. The signal activated is emitted by hand, because
  // setCurrentIndex does not emit it; with the portrait box checked, item 3 gives 1.5.
  props->setCurrentIndex(3);
  emit props->activated(3);
  EXPECT_EQ(doc_->Imaga().SelectionAspectRatio(), 1.5);

  panel->setCurrentIndex(EditTab::kBrightness);
  Find<QSlider>("EBrid")->setValue(30);
  QTest::mouseClick(Find<QPushButton>("sButton3"), Qt::LeftButton);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Edit");
  // Apply sets the sliders on screen back to 0, not only the values held by the logic.
  EXPECT_EQ(Find<QSlider>("EBrid")->value(), 0) << "Apply resets the sliders on screen too";

  Find<QSlider>("ESat")->setValue(-40);
  QTest::mouseClick(Find<QPushButton>("sButton4"), Qt::LeftButton);
  EXPECT_EQ(Find<QSlider>("ESat")->value(), 0);
}

}  // namespace
}  // namespace velmora::test
