/*
 * Drives ClipArt headlessly over a document. Clips are added as layers above the locked photo,
 * moved, faded, deleted, and merged into one picture by Apply, while Undo and Cancel bring the
 * photo back. The fixture gives each test a fresh ClipArt and one 20 x 10 clip file. Each test
 * opens its photo before adding clips, so the clips stack over layer 0.
 */
#include "decor/ClipArt.h"

#include <Qt>
#include <gtest/gtest.h>

#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

class ClipArtTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    clips_ = std::make_unique<ClipArt>(*doc_);
    clip_ = WritePhoto("clip.ppm", Photo(20, 10, 6));
  }
  void TearDown() override {
    clips_.reset();
    DocumentTest::TearDown();
  }
  LayerCanvas& C() { return doc_->Imaga(); }
  std::unique_ptr<ClipArt> clips_;
  std::string clip_;
};

TEST_F(ClipArtTest, ThreeClipsMergeIntoOnePictureAndUndoBringsBackThePhoto) {
  const IEBitmap photo = OpenPhoto(1, 100, 60);
  doc_->SetMode(mdClipArt);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(clips_->Add(clip_));
  EXPECT_EQ(C().LayerCount(), 4);
  EXPECT_EQ(doc_->Guidance(), ClipArt::kPlacing);
  EXPECT_EQ(C().MouseInteract(), unsigned{miMoveLayers | miResizeLayers});
  EXPECT_FALSE(C().KeepLayerAspect());
  EXPECT_TRUE(C().Layer(0)->Locked);
  // With clips placed at (0, 0), (40, 0) and (0, 30), merged pixels (45, 5) and (5, 35) both fall
  // on pixel (5, 5) of a clip. This is why both are compared with the clip's own pixel.
  C().Layer(2)->LayerX = 40;
  C().Layer(3)->LayerY = 30;
  clips_->Apply();
  EXPECT_EQ(C().LayerCount(), 1);
  EXPECT_EQ(doc_->Layer0().Width(), 100);
  EXPECT_EQ(doc_->Layer0().Pixel24(45, 5), Photo(20, 10, 6).Pixel24(5, 5));
  EXPECT_EQ(doc_->Layer0().Pixel24(5, 35), Photo(20, 10, 6).Pixel24(5, 5));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Clip Art");
  EXPECT_EQ(doc_->Guidance(), "");
  doc_->Undo();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

// A clip at x = 90 that is 20 wide reaches x = 110, and the merged picture widens to match. A clip
// at y = −5 is cut at the top instead, so the height stays 60.
TEST_F(ClipArtTest, ClipsPastTheRightEdgeWidenThePictureAndAboveTheTopAreCut) {
  OpenPhoto(2, 100, 60);
  clips_->Add(clip_);
  C().CurrentLayer().LayerX = 90;  // half past the right edge
  clips_->Add(clip_);
  C().CurrentLayer().LayerY = -5;  // partly above the top
  clips_->Apply();
  EXPECT_EQ(doc_->Layer0().Width(), 110);
  EXPECT_EQ(doc_->Layer0().Height(), 60);
}

// The slider value counts transparency: opacity is 255 minus the value, so 128 gives 127 and 255
// gives 0. Only the current layer changes, and with no clip added layer 0 keeps 255.
TEST_F(ClipArtTest, TheSliderFadesTheCurrentClipOnly) {
  OpenPhoto(3, 100, 60);
  clips_->TransparencyChange(128);
  EXPECT_EQ(C().Layer(0)->Opacity, 255) << "the photo is never faded";
  clips_->Add(clip_);
  EXPECT_EQ(C().CurrentLayer().Opacity, 255) << "a new clip starts opaque";
  clips_->TransparencyChange(128);
  EXPECT_EQ(C().CurrentLayer().Opacity, 127);
  clips_->Add(clip_);
  clips_->TransparencyChange(255);
  EXPECT_EQ(C().Layer(1)->Opacity, 127);
  EXPECT_EQ(C().Layer(2)->Opacity, 0);
}

// The A key is ignored. Delete removes the current layer only when it is a clip, so with layer 0
// selected the count stays at 2.
TEST_F(ClipArtTest, DeleteRemovesTheCurrentClipOnlyInThisMode) {
  OpenPhoto(4, 100, 60);
  doc_->SetMode(mdClipArt);
  C().OnKeyDown(Qt::Key_Delete, 0);
  EXPECT_EQ(C().LayerCount(), 1) << "nothing to delete";
  clips_->Add(clip_);
  clips_->Add(clip_);
  C().SelectLayer(1);
  C().OnKeyDown(Qt::Key_A, 0);
  EXPECT_EQ(C().LayerCount(), 3);
  C().OnKeyDown(Qt::Key_Delete, 0);
  EXPECT_EQ(C().LayerCount(), 2);
  C().SelectLayer(0);
  C().OnKeyDown(Qt::Key_Delete, 0);
  EXPECT_EQ(C().LayerCount(), 2) << "the photo stays";
}

// Apply with no clip only shows kNoClip. An Add that fails, for an undecodable file or an empty
// path, leaves no layer behind. Cancel after an Apply still shows the unchanged photo.
TEST_F(ClipArtTest, CancelAndFailuresLeaveThePhoto) {
  const IEBitmap photo = OpenPhoto(5, 100, 60);
  clips_->Apply();
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{ClipArt::kNoClip});
  EXPECT_FALSE(doc_->UndoItem().enabled) << "nothing was merged, so nothing to undo";
  WriteText("bad.png", "not a picture");
  EXPECT_FALSE(clips_->Add(Path("bad.png")));
  EXPECT_FALSE(clips_->Add(""));
  EXPECT_EQ(C().LayerCount(), 1) << "no empty layer is left behind";
  clips_->Add(clip_);
  clips_->Apply();
  clips_->Cancel();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

}  // namespace
}  // namespace velmora::test
