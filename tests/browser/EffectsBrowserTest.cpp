/*
 * Checks how the Effects Browser turns a chosen cell into a document mode, both directly and
 * through its dialog. In the dialog, OK only starts a timer, and the mode switches once that timer
 * fires after the dialog has closed.
 */
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "tools/EffectsBrowser.h"
#include "tools/EffectsBrowserDialog.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora::test {
namespace {

using EffectsBrowserTest = DocumentTest;

TEST_F(EffectsBrowserTest, EachCellHandsOverItsToolsMode) {
  OpenPhoto(1, 40, 30);
  int enhanceShown = 0;
  // The callback runs for cell 1, the Auto Enhance cell, in place of a mode switch, and the
  // counter records each call.
  EffectsBrowser browser(*doc_, [&] { ++enhanceShown; });
  const struct {
    int cell, mode;
  } cases[] = {{0, mdEdit},          {2, mdFilters},    {3, mdPictureFrames}, {4, mdFrameGenerator},
               {5, mdGreetingCards}, {6, mdBorders},    {7, mdCollages},      {8, mdMasks},
               {9, mdAccent},        {10, mdClipArt},   {11, mdCaptions}};
  for (const auto& c : cases) {
    // Resetting to mdOpenPhoto first makes each expected mode a real change.
    doc_->SetMode(mdOpenPhoto);
    browser.HandOver(c.cell);
    EXPECT_EQ(doc_->Mode(), c.mode) << EffectsBrowser::kCells[c.cell].caption;
  }
  browser.HandOver(1);
  EXPECT_EQ(enhanceShown, 1);
  EXPECT_EQ(doc_->Mode(), mdCaptions) << "Auto Enhance leaves the mode";
  // Nothing selected: the present mode is applied again.
  doc_->SetGuidance("something else");
  // -1 re-applies the present mode, which also restores that mode's guidance text.
  browser.HandOver(-1);
  EXPECT_EQ(doc_->Mode(), mdCaptions);
  EXPECT_EQ(doc_->Guidance(), ModeGuidance(mdCaptions));
}

TEST_F(EffectsBrowserTest, TheDialogCaptionsItsCellsAndHandsOverAfterClosing) {
  Settings settings(dir_);
  QWidget window;
  EffectsBrowserDialog dialog(PageContext{*doc_, settings, dir_, &window, nullptr}, [] {}, &window);
  std::vector<std::string> pictures;
  // Seven pictures with different seeds, so each cell gets a thumbnail of its own.
  for (int i = 0; i < 7; ++i) pictures.push_back(WritePhoto("p" + std::to_string(i) + ".ppm", Photo(20, 20, i)));
  dialog.SetPictures(pictures);
  ThumbnailGrid* grid = dialog.Grid();
  ASSERT_EQ(grid->Count(), 7) << "fewer than twelve: the captions go on the cells that exist";
  EXPECT_EQ(grid->Caption(5), "Greeting Cards");
  EXPECT_EQ(grid->CaptionFontSize(), 10);
  EXPECT_EQ(grid->SelectedIndex(), 0);
  EXPECT_EQ(dialog.windowTitle(), "Effects Browser");

  // Opening a photo leaves the document in mdEdit, the mode that OK must not touch until the timer
  // fires.
  OpenPhoto(2, 40, 30);
  grid->SetSelectedIndex(5);
  dialog.findChild<QPushButton*>("Close")->click();
  EXPECT_FALSE(dialog.HandOverTimer()->isActive()) << "Close hands nothing over";
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_TRUE(dialog.HandOverTimer()->isActive());
  EXPECT_EQ(doc_->Mode(), mdEdit) << "the mode changes only once the browser has closed";
  // QTRY_COMPARE keeps the event loop running until the timer has fired and the mode matches, or
  // until it times out.
  QTRY_COMPARE(doc_->Mode(), static_cast<int>(mdGreetingCards));
}

}  // namespace
}  // namespace velmora::test
