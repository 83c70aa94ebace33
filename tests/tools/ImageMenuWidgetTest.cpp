// The "Image" menu and its two dialogs as the user reaches them: items and
// controls found by their names lead to the logic.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "tools/AutoEnhanceDialog.h"
#include "tools/ImageMenuWidget.h"
#include "tools/ResizeDialog.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora::test {
namespace {

// Each test gets fresh Settings in the fixture folder, a bare main window and the Image menu
// widget on its menu bar, all built over the fixture's document.
class ImageMenuWidgetTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    settings_ = std::make_unique<Settings>(dir_);
    window_ = std::make_unique<QMainWindow>();
    // menu_ is a raw pointer the fixture never deletes; TearDown resets only window_ and
    // settings_.
    menu_ = new ImageMenuWidget(PageContext{*doc_, *settings_, dir_, window_.get()}, window_->menuBar());
  }
  void TearDown() override {
    // The window goes first, before settings_ and the document that its PageContext was built
    // from.
    window_.reset();
    settings_.reset();
    DocumentTest::TearDown();
  }

  // Depth-first over the menu and its submenus: the first action whose text equals the caption
  // wins, so "Vertical" is found inside "Flip"; nullptr when nothing matches.
  QAction* Item(QMenu* m, const QString& caption) {
    for (QAction* a : m->actions()) {
      if (a->text() == caption) return a;
      if (a->menu())
        if (QAction* sub = Item(a->menu(), caption)) return sub;
    }
    return nullptr;
  }
  template <class T>
  T* Child(const char* name) {
    return window_->findChild<T*>(QString::fromLatin1(name));
  }

  std::unique_ptr<Settings> settings_;
  std::unique_ptr<QMainWindow> window_;
  ImageMenuWidget* menu_ = nullptr;
};

TEST_F(ImageMenuWidgetTest, ItemsFollowThePhotoAndRunTheirCommands) {
  // The menu sets which items are enabled when it is about to show, so the signal is sent by hand
  // before any check.
  emit menu_->aboutToShow();
  // With no photo open, every item must be disabled; separators are allowed through.
  for (QAction* a : menu_->actions()) EXPECT_FALSE(a->isEnabled() && !a->isSeparator()) << a->text().toStdString();
  const IEBitmap photo = OpenPhoto(1, 12, 9);
  emit menu_->aboutToShow();
  EXPECT_TRUE(Item(menu_, "Flip")->isEnabled());
  Item(menu_, "Vertical")->trigger();
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Flip");
  // A 9-pixel-high photo flipped vertically: row 0 now holds what row 8 held.
  EXPECT_EQ(doc_->Layer0().Pixel24(0, 0), photo.Pixel24(0, 8));
}

TEST_F(ImageMenuWidgetTest, ResizeDialogFieldsReachTheLogic) {
  OpenPhoto(2, 1000, 600);
  auto* dialog = Child<ResizeDialog>("TSiza");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Resize");
  // The fields and the filter choice are filled from the open photo when the form activates.
  dialog->FormActivate();
  auto* dw = dialog->findChild<QLineEdit*>("DW");
  auto* dh = dialog->findChild<QLineEdit*>("DH");
  ASSERT_TRUE(dw && dh);
  EXPECT_EQ(dw->text(), "1000");
  EXPECT_EQ(dh->text(), "600");
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("Ratio")->isChecked());
  auto* filter = dialog->findChild<QComboBox*>("ResFilter");
  EXPECT_EQ(filter->currentText(), "Bilinear");
  filter->setCurrentText("Mitchell");
  // Changing the combo updates the logic's filter index at once, with no OK needed.
  EXPECT_EQ(menu_->Logic().FilterIndex(), ResizeFilterIndex("Mitchell"));

  // The field's text is selected so the keys replace it; the height follows each key, ending at
  // 500 * 600 / 1000 = 300.
  dw->selectAll();
  QTest::keyClicks(dw, "500");
  EXPECT_EQ(dh->text(), "300");
  dh->selectAll();
  QTest::keyClicks(dh, "301");
  EXPECT_EQ(dw->text(), "502");  // 501.67 shown rounded
  // sButton1 is OK; it resizes to the rounded fields, 502 x 301.
  QTest::mouseClick(dialog->findChild<QPushButton*>("sButton1"), Qt::LeftButton);
  EXPECT_EQ(doc_->Layer0().Width(), 502);
  EXPECT_EQ(doc_->Layer0().Height(), 301);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Resize");
}

TEST_F(ImageMenuWidgetTest, AutoEnhanceDialogShowsSixThumbnailsAndDoubleClickApplies) {
  const IEBitmap photo = OpenPhoto(3, 90, 60);
  auto* dialog = Child<AutoEnhanceDialog>("TENH");
  ASSERT_NE(dialog, nullptr);
  dialog->show();
  ThumbnailGrid* grid = dialog->findChild<ThumbnailGrid*>("MV1");
  ASSERT_NE(grid, nullptr);
  // The thumbnails are made once the dialog is on screen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->Count() == kEnhanceCount; }, 5000));
  QTest::qWait(10);
  EXPECT_EQ(dialog->windowTitle(), "Auto Enhance");
  // Index 5, the last, is selected by default.
  EXPECT_EQ(grid->SelectedIndex(), kEnhanceCount - 1);
  EXPECT_EQ(grid->Caption(0), "Source image");
  EXPECT_EQ(grid->Caption(5), "Complex enhancement");
  EXPECT_EQ(grid->ItemPicture(0)->Width(), 250);
  EXPECT_FALSE(dialog->findChild<QWidget*>("Waita")->isVisible());

  // The source thumbnail applied by double-click leaves the pixels as they were, but an undo step
  // is still taken.
  grid->SetSelectedIndex(0);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->ItemRect(0).center());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Auto Enhance");
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

}  // namespace
}  // namespace velmora::test
