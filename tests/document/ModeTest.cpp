// The mode handler: it settles the document (unapplied layers dropped,
// layer 0 committed) and writes the guidance of the mode it lands on.
#include <vector>

#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

using ModeTest = DocumentTest;

// One row per mode: the caption ModeCaption must return and the guidance SetMode must leave.
struct ModeCase {
  int mode;
  const char* caption;
  const char* guidance;
};

// Switching to each mode must run its callbacks in a fixed order: show the page, run that mode's
// setup, then focus the canvas.
TEST_F(ModeTest, EachModeShowsItsPageAndGuidance) {
  const ModeCase cases[] = {
      {mdOpenPhoto, "Open Photo", "You may open new photo or choose recent files"},
      {mdEdit, "Edit", "Edit photo"},
      {mdFilters, "Filters",
       "To view single filter press Preview. If you want to combine it with another filters press Apply"},
      {mdGreetingCards, "Greeting Cards", "Choose a template and press Preview"},
      {mdPictureFrames, "Picture Frames", "Choose a frame and press Preview"},
      {mdFrameGenerator, "Frame Generator", "Choose a frame and press OK. To remove it press Cancel"},
      {mdAccent, "Accent", "You may change settings and press OK"},
      {mdCollages, "Collages", "Choose a template and press Preview. To remove it press Cancel."},
      {mdMasks, "Masks", "Choose a template and press Preview. To remove it press Cancel."},
      {mdBorders, "Borders", "You may change settings and press OK"},
      {mdClipArt, "Clip Art", "Choose a clip and press Add"},
      {mdCaptions, "Captions", "Press Add New Caption"},
  };
  // A photo is opened first, because without one Open Photo keeps the start text instead of its
  // own guidance.
  OpenPhoto();
  std::vector<std::string> calls;
  doc_->OnShowPage = [&](int m) { calls.push_back("page " + std::to_string(m)); };
  for (int m = 0; m < kModeCount; ++m) doc_->SetModeSetup(m, [&calls, m] { calls.push_back("setup " + std::to_string(m)); });
  doc_->OnFocusCanvas = [&] { calls.push_back("focus"); };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.caption);
    calls.clear();
    // The guidance is overwritten before each switch, so a SetMode that failed to write it would
    // show up.
    doc_->SetGuidance("something else");
    doc_->SetMode(c.mode);
    EXPECT_EQ(ModeCaption(c.mode), c.caption);
    EXPECT_EQ(doc_->Guidance(), c.guidance);
    const std::vector<std::string> expected{"page " + std::to_string(c.mode), "setup " + std::to_string(c.mode),
                                            "focus"};
    EXPECT_EQ(calls, expected);
  }
}

// The start text stays until a photo is opened through OpenFile, and pictures put straight into
// layer 0 do not count.
TEST_F(ModeTest, OpenPhotoBeforeAnyPhotoKeepsTheStartText) {
  EXPECT_EQ(doc_->Guidance(), Document::kStartGuidance);
  doc_->ModaChange();
  EXPECT_EQ(doc_->Guidance(), Document::kStartGuidance);
  // A picture put into the canvas is not an opened photo.
  doc_->Layer0() = Photo(60, 40, 1);
  doc_->ModaChange();
  EXPECT_EQ(doc_->Guidance(), Document::kStartGuidance);
  OpenPhoto(1, 2, 2);
  doc_->SetMode(mdOpenPhoto);
  EXPECT_EQ(doc_->Guidance(), ModeGuidance(mdOpenPhoto));
}

// Both preview layers go, and layer 0 returns to the snapshot taken before it was brightened. The
// committed image is that photo, not the preview.
TEST_F(ModeTest, LeavingALayeredPreviewDropsItAndShowsTheCommittedPhoto) {
  const IEBitmap photo = OpenPhoto();
  doc_->SetMode(mdGreetingCards);
  doc_->TakePreviewSnapshot();
  Brighten(doc_->Layer0(), 50);
  AddPreviewLayer();
  AddPreviewLayer(8);

  doc_->SetMode(mdEdit);
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
  EXPECT_EQ(doc_->Imaga().MouseInteract(), 0u);
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo));
}

// With only layer 0, ModaChange commits whatever it shows, even unapplied changes, and the mode
// does not change.
TEST_F(ModeTest, WithOneLayerWhateverLayer0ShowsIsCommitted) {
  OpenPhoto();
  doc_->SetMode(mdAccent);
  Brighten(doc_->Layer0(), 12);
  const IEBitmap shown = doc_->Layer0();
  doc_->ModaChange();
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), shown));
  EXPECT_EQ(doc_->Mode(), mdAccent);
}

TEST_F(ModeTest, ClosingAMessageBoxReRunsTheModeAndDropsALayeredPreview) {
  const IEBitmap photo = OpenPhoto();
  // After each modal message the hook re-runs the mode handler, so the preview layer added below
  // is dropped when the box closes.
  ui_.afterModal = [this] { doc_->ModaChange(); };
  doc_->SetMode(mdCollages);
  AddPreviewLayer();
  ui_.ShowMessage("Now you may save or print the image", MessageKind::Information);
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

TEST_F(ModeTest, EveryListenerHearsLayer0ReplacedUntilItsSubscriptionEnds) {
  OpenPhoto();
  int first = 0, second = 0;
  Subscription a = doc_->Layer0Replaced.Add([&] { ++first; });
  {
    Subscription b = doc_->Layer0Replaced.Add([&] { ++second; });
    doc_->ApplyAndCommit("Edit", Step(1));
    doc_->Undo();
    doc_->Redo();
  }
  // Subscription b ended at the closing brace, so only a hears this call. The counts mean the
  // three calls in the block fire twice in all and this call fires once: b hears 2, a hears 3.
  doc_->ReturnToOriginal();
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 2);
}

TEST_F(ModeTest, AChainThatDidNotRunLeavesTheHistoryAsItWas) {
  OpenPhoto();
  doc_->ApplyAndCommit("Edit", Step(1));
  const IEBitmap undo = doc_->UndoImage();
  // A chain returning false stands for a tool that did not run. Both apply calls then return
  // false, and the undo image and its caption stay those of Edit.
  const auto refused = [](LayerCanvas&) { return false; };
  EXPECT_FALSE(doc_->ApplyAndCommit("Resize", refused));
  EXPECT_FALSE(doc_->ApplyWithoutCommit("Borders", refused));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Edit");
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), undo));
  doc_->Undo();
  EXPECT_EQ(doc_->RedoItem().caption, "Redo Edit");
}

}  // namespace
}  // namespace velmora::test
