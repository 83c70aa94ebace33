// The Accent page's controls, found by their names, reach its logic.
#include "decor/AccentPage.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "document/Settings.h"

namespace velmora::test {
namespace {

using AccentPageTest = DocumentTest;

// The page is reached only through widgets found by object name, so a renamed control makes its
// findChild return null. The ASSERT stops the test before the first three are used.
TEST_F(AccentPageTest, ControlsSetTheAccentAndOkAndCancelRunIt) {
  Settings settings(dir_);
  AccentPage page(PageContext{*doc_, settings, dir_, nullptr});
  const IEBitmap photo = OpenPhoto(1, 300, 200);
  auto* kind = page.findChild<QComboBox*>("AcKind");
  auto* width = page.findChild<QSlider*>("AccWidth");
  auto* soft = page.findChild<QRadioButton*>("AcBlur");
  ASSERT_TRUE(kind && width && soft);
  // The page opens on Light Filter, width 25 and the AcCont edge.
  EXPECT_EQ(kind->currentText(), "Light Filter");
  EXPECT_EQ(width->value(), 25);
  EXPECT_TRUE(page.findChild<QRadioButton*>("AcCont")->isChecked());
  // Moving a widget reaches Logic().settings at once, with no button pressed: combo index 10
  // becomes filter 10.
  kind->setCurrentIndex(10);
  width->setValue(40);
  soft->setChecked(true);
  EXPECT_EQ(page.Logic().settings.filter, 10);
  EXPECT_EQ(page.Logic().settings.width, 40);
  EXPECT_EQ(page.Logic().settings.edge, AccentSettings::kSoft);
  // sButton14 applies the accent and leaves an undo entry; sButton16 then brings back the opened
  // photo's pixels.
  page.findChild<QPushButton*>("sButton14")->click();
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Accent");
  EXPECT_FALSE(SamePixels(doc_->Layer0(), photo));
  page.findChild<QPushButton*>("sButton16")->click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

}  // namespace
}  // namespace velmora::test
