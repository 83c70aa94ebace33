// The Borders page and its Textures dialog: controls found by their names
// reach the logic; the dialog's OK builds the borders.
#include "decor/BordersPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <filesystem>
#include <gtest/gtest.h>

#include "decor/TemplateLibrary.h"
#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora::test {
namespace {

using BordersPageTest = DocumentTest;

// A texture library holding a single picture is handed to the page, so the Textures dialog has
// exactly one thumbnail to offer.
TEST_F(BordersPageTest, ControlsReachTheLogicAndTheDialogBuildsWithATexture) {
  std::filesystem::create_directories(Path("lib/Textures"));
  WritePhoto("lib/Textures/a.ppm", Photo(8, 8, 3));
  TemplateLibrary library(Path("lib"));
  Settings settings(dir_);
  BordersPage page(PageContext{*doc_, settings, dir_, nullptr, &library});
  library.Scan();
  OpenPhoto(1, 200, 100);

  // The slider writes into the logic's settings at once, with no apply step in between.
  page.findChild<QSlider*>("BRTop")->setValue(60);
  EXPECT_EQ(page.Logic().settings.top, 60);
  auto* load = page.findChild<QPushButton*>("LoadTe");
  // Load stays disabled while the plain-colour choice is active, and picking the texture radio
  // enables it.
  EXPECT_FALSE(load->isEnabled());
  page.findChild<QRadioButton*>("BRTexture")->click();
  EXPECT_TRUE(load->isEnabled());
  EXPECT_TRUE(page.Logic().settings.texture);
  page.findChild<QComboBox*>("BorderProc")->setCurrentIndex(2);
  EXPECT_EQ(page.Logic().settings.style, 2);
  page.findChild<QCheckBox*>("BordCont")->setChecked(true);
  EXPECT_TRUE(page.Logic().settings.whiteEdge);

  // Opening the dialog fills its grid from the scanned Textures folder and already points the
  // logic at the one picture there.
  TexturesDialog* dialog = page.Textures();
  ASSERT_EQ(dialog->Grid()->Count(), 1);
  EXPECT_EQ(page.Logic().texturePath, Path("lib/Textures/a.ppm"));
  dialog->findChild<QCheckBox*>("FDepth")->setChecked(true);
  EXPECT_TRUE(page.Logic().settings.blurBackground);
  // The dialog's OK builds the borders, so the photo grows past its 200 pixels and an undo item is
  // recorded.
  dialog->findChild<QPushButton*>("sButton32")->click();
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Borders");
  EXPECT_GT(doc_->Layer0().Width(), 200);
  // This page button puts the unbordered photo back, as the width returning to 200 shows.
  page.findChild<QPushButton*>("sButton21")->click();
  EXPECT_EQ(doc_->Layer0().Width(), 200);
}

}  // namespace
}  // namespace velmora::test
