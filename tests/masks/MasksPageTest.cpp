// The Masks page: masks from the library's Masks folder, the style list and
// the buttons reaching the logic.
#include "decor/MasksPage.h"

#include <QComboBox>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "decor/TemplateLibrary.h"
#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora::test {
namespace {

using MasksPageTest = DocumentTest;

TEST_F(MasksPageTest, MasksFillTheGridAndOkAppliesTheSelectedOne) {
  // Only files in lib/Masks that decode as pictures become grid entries: the PNG counts and
  // notes.txt does not, so the grid must hold exactly one.
  std::filesystem::create_directories(Path("lib/Masks"));
  IEBitmap black(20, 20, IEPixelFormat::ie24RGB);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) black.Pixel24(x, y) = CreateRGB(0, 0, 0);
  WritePhoto("lib/Masks/1.png", black);
  WriteText("lib/Masks/notes.txt", "not a mask");
  TemplateLibrary library(Path("lib"));
  Settings settings(dir_);
  MasksPage page(PageContext{*doc_, settings, dir_, nullptr, &library});
  // Scan runs after the page exists, so the count of 1 expects the page to pick up entries found
  // by a later scan of the library.
  library.Scan();
  ASSERT_EQ(page.Grid()->Count(), 1);

  const IEBitmap photo = OpenPhoto(1, 90, 60);
  auto* style = page.findChild<QComboBox*>("MaskProc");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->currentText(), "Simple Mask");
  // The combo box writes its index straight into Logic().style; going back to index 0 keeps the
  // simple style, so the picture keeps its size for the pixel check below.
  style->setCurrentIndex(2);
  EXPECT_EQ(page.Logic().style, 2);
  style->setCurrentIndex(0);
  page.findChild<QPushButton*>("sButton15")->click();
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Mask");
  // (45, 30) is the centre of the 90 x 60 photo, and an all-black mask turns every pixel white.
  EXPECT_EQ(doc_->Layer0().Pixel24(45, 30), CreateRGB(255, 255, 255));
  page.findChild<QPushButton*>("sButton18")->click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  // A double-click on entry 0 applies the same mask as sButton15 after sButton18 restored the
  // photo, so the centre is white again.
  emit page.Grid()->DoubleClicked(0);
  EXPECT_EQ(doc_->Layer0().Pixel24(45, 30), CreateRGB(255, 255, 255));
}

}  // namespace
}  // namespace velmora::test
