// The Edit page's logic: the preview and its one undo copy, each slider's
// handler, the angle box, the crop rectangle and Apply on every page.
#include "tools/EditTab.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

// The fixture builds an EditTab over the test's document and removes it before the base teardown.
class EditTabTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    tab_ = std::make_unique<EditTab>(*doc_);
  }
  void TearDown() override {
    tab_.reset();
    DocumentTest::TearDown();
  }

  // What the preview shows for `op` run on the reduced photo alone.
  IEBitmap Expected(const IEBitmap& photo, const std::function<void(ImageProc&)>& op) {
    // Copies the photo, resamples it to kPreviewWidth with height -1 so the aspect is kept, then
    // runs `op`. A 440 x 300 photo becomes 220 x 150.
    IEBitmap b = photo;
    BitmapTarget t(b);
    ImageProc p(t);
    // AutoUndo is off so the expected picture is not recorded as an undo step.
    p.AutoUndo = false;
    p.Resample(EditTab::kPreviewWidth, -1, rfLinear);
    if (op) op(p);
    return b;
  }

  std::unique_ptr<EditTab> tab_;
};

TEST_F(EditTabTest, EnteringTheModeShowsTheReducedPhotoWithItsContrastLift) {
  const IEBitmap photo = OpenPhoto(1, 440, 300);  // opening enters the Edit mode
  EXPECT_EQ(tab_->Preview().Width(), 220);
  EXPECT_EQ(tab_->Preview().Height(), 150);
  EXPECT_TRUE(SamePixels(tab_->Preview(), Expected(photo, [](ImageProc& p) { p.Contrast(1); })));
  // The lift is not part of the copy every slider starts from.
  tab_->SetPosition(EditTab::EBrid, 10);
  tab_->SetPosition(EditTab::EBrid, 0);
  EXPECT_TRUE(SamePixels(tab_->Preview(), Expected(photo, [](ImageProc& p) {
    p.AdjustBrightnessContrastSaturation(0, 0, 0);
  })));
}

TEST_F(EditTabTest, EachSliderShowsOnlyItsOwnPagesAdjustment) {
  const IEBitmap photo = OpenPhoto(2, 300, 200);
  struct Case {
    const char* what;
    std::vector<std::pair<EditTab::Slider, int>> moves;
    std::function<void(ImageProc&)> expected;
  };
  const Case cases[] = {
      {"brightness, contrast, saturation",
       {{EditTab::EBrid, 30}, {EditTab::ECont, -20}, {EditTab::ESat, 40}},
       [](ImageProc& p) { p.AdjustBrightnessContrastSaturation(30, -20, 40); }},
      {"a tint after a brightness drops the brightness",
       {{EditTab::EBrid, 30}, {EditTab::EHue, 90}, {EditTab::ELight, -10}},
       [](ImageProc& p) { p.HSLvar(90, 0, -10); }},
      {"balance", {{EditTab::ERed, 250}, {EditTab::EBlue, -100}}, [](ImageProc& p) { p.IntensityRGBall(250, 0, -100); }},
      {"angle: smoothed, white corners, turned the other way",
       {{EditTab::ALV, 30}},
       [](ImageProc& p) { p.Rotate(true, 0, -30, clWhite); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EnterMode resets every slider and the preview, so each case starts from the unadjusted
    // reduced photo.
    tab_->EnterMode();
    for (const auto& [slider, value] : c.moves) tab_->SetPosition(slider, value);
    EXPECT_TRUE(SamePixels(tab_->Preview(), Expected(photo, c.expected)));
  }
  // No slider has changed the document's own layer after all the cases.
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo)) << "sliders never touch the photo";
}

TEST_F(EditTabTest, TheAngleBoxAndTheQuarterTurnsDriveTheAngleSlider) {
  const IEBitmap photo = OpenPhoto(3, 300, 200);
  const struct {
    const char* text;
    int angle;
  } cases[] = {{"45", 45}, {"abc", 0}, {"-200", -180}, {"+30", 30}, {"", 0}, {"12.5", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The box is first set to "7", so each case must truly change the value; a parse that kept the
    // old position would show 7.
    tab_->AngleChange("7");
    tab_->AngleChange(c.text);
    EXPECT_EQ(tab_->Position(EditTab::ALV), c.angle);
  }
  tab_->Rotate90Right();
  EXPECT_EQ(tab_->Position(EditTab::ALV), 90);
  EXPECT_EQ(tab_->AngleText(), "90");
  // A clockwise quarter turn of the reduced photo.
  EXPECT_TRUE(SamePixels(tab_->Preview(), Expected(photo, [](ImageProc& p) { p.Rotate(true, 0, -90, clWhite); })));
  tab_->Rotate90Left();
  // The left turn sets -90 outright and does not subtract from 90.
  EXPECT_EQ(tab_->AngleText(), "-90");
}

TEST_F(EditTabTest, ApplyChangesThePhotoByTheShownPageOnlyAndCommits) {
  const IEBitmap photo = OpenPhoto(4, 120, 80);
  struct Case {
    int page;
    std::function<void(ImageProc&)> expected;
  };
  const Case cases[] = {
      {EditTab::kBrightness, [](ImageProc& p) { p.AdjustBrightnessContrastSaturation(20, 0, 0); }},
      {EditTab::kTint, [](ImageProc& p) { p.HSLvar(40, 0, 0); }},
      {EditTab::kBalance, [](ImageProc& p) { p.IntensityRGBall(-60, 0, 0); }},
      {EditTab::kRotate, [](ImageProc& p) { p.Rotate(false, 2, -90, clBtnFace); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EditTab::kPageCaptions[c.page]);
    // The background is reset each round because the rotated case fills its corners with it.
    doc_->Imaga().SetBackground(clBtnFace);
    IEBitmap before = doc_->Layer0();
    tab_->EnterMode();
    tab_->EditPanelChange(c.page);
    // All four sliders move, but the expected picture uses only the value of the shown page's
    // slider.
    tab_->SetPosition(EditTab::EBrid, 20);
    tab_->SetPosition(EditTab::EHue, 40);
    tab_->SetPosition(EditTab::ERed, -60);
    tab_->SetPosition(EditTab::ALV, 90);
    tab_->Apply();
    IEBitmap expected = before;
    BitmapTarget t(expected);
    ImageProc p(t);
    // The canvas background is copied so the expected quarter turn fills with the same colour.
    p.Background = doc_->Imaga().Background();
    c.expected(p);
    EXPECT_TRUE(SamePixels(doc_->Layer0(), expected));
    EXPECT_TRUE(SamePixels(doc_->CommittedImage(), expected));
    EXPECT_TRUE(SamePixels(doc_->UndoImage(), before));
    EXPECT_EQ(doc_->UndoItem().caption, "Undo Edit");
    // After Apply every slider is back at 0, and the preview is rebuilt at its full width.
    for (int s = 0; s < EditTab::kSliderCount; ++s) EXPECT_EQ(tab_->Position(static_cast<EditTab::Slider>(s)), 0);
    EXPECT_EQ(tab_->Preview().Width(), 220);
  }
  // Only the kRotate case turns the photo, so 120 x 80 ends 80 wide.
  EXPECT_EQ(doc_->Layer0().Width(), 80) << "the quarter turn swaps the sides";
}

TEST_F(EditTabTest, ApplyWithEverySliderAtZeroStillRecordsAStep) {
  const IEBitmap photo = OpenPhoto(5, 60, 40);
  tab_->Apply();
  EXPECT_TRUE(doc_->UndoItem().enabled);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Edit");
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

TEST_F(EditTabTest, TheCropPageDrawsTheInsetRectangleAndApplyCutsToIt) {
  OpenPhoto(6, 1000, 600);
  LayerCanvas& c = doc_->Imaga();
  tab_->EditPanelChange(EditTab::kCrop);
  ASSERT_TRUE(c.SelectedRect());
  // A 1000 x 600 photo gets a rectangle inset 50 on every side.
  EXPECT_EQ(*c.SelectedRect(), (PixelRect{50, 50, 950, 550}));
  EXPECT_EQ(c.MouseInteract(), unsigned{miSelect});
  EXPECT_EQ(c.SelectionOptions(), unsigned{iesoAnimated | iesoSizeable | iesoMoveable | iesoMarkOuter});

  // Leaving the page takes the rectangle away; coming back draws a new one.
  c.SelectRect(10, 10, 20, 20);
  tab_->EditPanelChange(EditTab::kTint);
  EXPECT_FALSE(c.HasSelection());
  EXPECT_EQ(c.MouseInteract(), 0u);
  tab_->EditPanelChange(EditTab::kCrop);
  EXPECT_EQ(*c.SelectedRect(), (PixelRect{50, 50, 950, 550}));

  // The right and bottom edges are exclusive, so this selection crops to 300 x 300, and (0, 0)
  // comes from (100, 200).
  c.SelectRect(100, 200, 400, 500);
  const IEBitmap before = doc_->Layer0();
  tab_->Apply();
  EXPECT_EQ(doc_->Layer0().Width(), 300);
  EXPECT_EQ(doc_->Layer0().Height(), 300);
  EXPECT_EQ(doc_->Layer0().Pixel24(0, 0), before.Pixel24(100, 200));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Crop");
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), before));
  // After the crop the selection and mouse mode are cleared, and the committed image matches the
  // layer.
  EXPECT_FALSE(c.HasSelection());
  EXPECT_EQ(c.MouseInteract(), 0u);
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), doc_->Layer0()));
}

TEST_F(EditTabTest, LeavingTheModeOnTheCropPageTakesTheRectangleAway) {
  OpenPhoto(10, 100, 60);
  tab_->EditPanelChange(EditTab::kCrop);
  ASSERT_TRUE(doc_->Imaga().HasSelection());
  doc_->SetMode(mdFilters);
  // Leaving the Edit mode on the crop page clears the selection and the mouse mode.
  EXPECT_FALSE(doc_->Imaga().HasSelection()) << "the Filters mode would work inside it";
  EXPECT_EQ(doc_->Imaga().MouseInteract(), 0u);
}

TEST_F(EditTabTest, CropWithoutASelectionKeepsTheSizeButTakesTheUndoCopy) {
  const IEBitmap photo = OpenPhoto(7, 100, 60);
  tab_->EditPanelChange(EditTab::kCrop);
  // Without a selection, Apply keeps the pixels and size but still records an undo step.
  doc_->Imaga().Deselect();
  tab_->Apply();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Crop");
}

TEST_F(EditTabTest, AspectRatiosFollowTheItemAndThePortraitBox) {
  OpenPhoto(8, 100, 60);
  // Item 0 gives -1 and item 1 gives 1 in both orientations. The portrait values are the listed
  // ratios, not exact reciprocals: 0.667 becomes 1.5 and 0.7 becomes 1.43.
  const double landscape[] = {-1, 1, 0.618, 0.667, 0.7, 0.714, 0.75, 0.5625};
  const double portrait[] = {-1, 1, 1.618, 1.5, 1.43, 1.4, 1.34, 1.78};
  for (int i = 0; i < EditTab::kAspectCount; ++i) {
    SCOPED_TRACE(EditTab::kAspects[i].caption);
    tab_->AsPortClick(false);
    tab_->PropsChange(i);
    EXPECT_EQ(doc_->Imaga().SelectionAspectRatio(), landscape[i]);
    tab_->AsPortClick(true);
    EXPECT_EQ(doc_->Imaga().SelectionAspectRatio(), portrait[i]);
  }
}

TEST_F(EditTabTest, UndoInTheEditModeShowsTheRestoredPhotoInThePreview) {
  const IEBitmap photo = OpenPhoto(9, 440, 300);
  tab_->EditPanelChange(EditTab::kBalance);
  tab_->SetPosition(EditTab::ERed, 200);
  tab_->Apply();
  doc_->Undo();
  // Undo in the Edit mode rebuilds the preview from the restored photo, lift included.
  EXPECT_TRUE(SamePixels(tab_->Preview(), Expected(photo, [](ImageProc& p) { p.Contrast(1); })));
  // Outside the Edit mode the preview is left alone.
  doc_->SetMode(mdFilters);
  doc_->Redo();
  // In the Filters mode Redo leaves the preview as Undo left it.
  EXPECT_TRUE(SamePixels(tab_->Preview(), Expected(photo, [](ImageProc& p) { p.Contrast(1); })));
}

TEST_F(EditTabTest, WithoutAPhotoTheSlidersDoNothingHarmful) {
  // With no photo open, moving every slider, showing the crop page and entering the mode leave the
  // empty one-pixel layer as it was.
  for (int s = 0; s < EditTab::kSliderCount; ++s) tab_->SetPosition(static_cast<EditTab::Slider>(s), 50);
  tab_->EditPanelChange(EditTab::kCrop);
  tab_->EnterMode();
  EXPECT_EQ(doc_->Layer0().Width(), 1);
}

}  // namespace
}  // namespace velmora::test
