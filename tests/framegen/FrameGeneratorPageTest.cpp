// The Frame Generator page: tiles from the library's SFrames folder, its
// controls reaching the logic, OK and a double-click framing the photo.
#include "decor/FrameGeneratorPage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <gtest/gtest.h>

#include "decor/TemplateLibrary.h"
#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora::test {
namespace {

using FrameGeneratorPageTest = DocumentTest;

// The page is built before library.Scan(), and the grid is still expected to hold both SFrames
// tiles afterwards, with the first one selected.
TEST_F(FrameGeneratorPageTest, TilesFillTheGridAndTheControlsDriveTheFrame) {
  std::filesystem::create_directories(Path("lib/SFrames"));
  WritePhoto("lib/SFrames/1.bmp", Photo(12, 12, 4));
  WritePhoto("lib/SFrames/2.bmp", Photo(12, 12, 5));
  TemplateLibrary library(Path("lib"));
  Settings settings(dir_);
  settings.SaveProp = false;
  FrameGeneratorPage page(PageContext{*doc_, settings, dir_, nullptr, &library});
  library.Scan();
  ASSERT_EQ(page.Tiles()->Count(), 2);
  EXPECT_EQ(page.Tiles()->SelectedIndex(), 0);

  const IEBitmap photo = OpenPhoto(1, 300, 200);
  auto* keep = page.findChild<QCheckBox*>("SaveProp");
  auto* shadow = page.findChild<QCheckBox*>("AdShad");
  ASSERT_TRUE(keep && shadow);
  EXPECT_FALSE(keep->isChecked());
  EXPECT_TRUE(shadow->isEnabled());
  // Checking the keep-proportions box is expected to grey out the inner-shadow box and to write
  // true into settings.SaveProp, which started false.
  keep->click();
  EXPECT_FALSE(shadow->isEnabled());
  EXPECT_TRUE(settings.SaveProp);
  page.findChild<QSlider*>("FWid")->setValue(10);
  EXPECT_EQ(page.Logic().settings.width, 10);

  // With the second tile selected, sButton9 frames the photo, giving a wider Layer0 and an "Undo
  // Framing" entry, and sButton12 puts the unchanged photo back.
  page.Tiles()->SetSelectedIndex(1);
  page.findChild<QPushButton*>("sButton9")->click();
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Framing");
  EXPECT_GT(doc_->Layer0().Width(), 300);
  page.findChild<QPushButton*>("sButton12")->click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  // Emitting the grid's DoubleClicked signal for tile 0 is expected to frame the photo again
  // without pressing any button.
  emit page.Tiles()->DoubleClicked(0);
  EXPECT_GT(doc_->Layer0().Width(), 300);
}

}  // namespace
}  // namespace velmora::test
