/*
 * Tests for applying a picture mask to the open photo: white parts of the mask keep the photo,
 * black parts turn it white, and the mask is stretched to the photo's size. MaskShadowFor is
 * checked for the radius and offset each style gives, and shadow styles are checked to enlarge the
 * result. Cancel must bring back the unmasked photo while keeping the undo step, and unreadable
 * mask files must leave the document untouched. Before each test the fixture writes three 40 x 40
 * masks to the test folder.
 */
#include "decor/Masks.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

// Builds a solid 24-bit bitmap in which all three channels equal level, so a mask is uniformly
// white at 255 and black at 0.
IEBitmap Grey(int w, int h, uint8_t level) {
  IEBitmap b(w, h, IEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel24(x, y) = CreateRGB(level, level, level);
  return b;
}

TEST(MaskShadowTest, RadiusAndOffsetByStyle) {
  const struct {
    int style, radius, offset;
  } cases[] = {{0, 0, 0}, {1, 17, 14}, {2, 22, 0}};
  for (const auto& c : cases) {
    const MaskShadow s = MaskShadowFor(c.style, 1200, 800);
    EXPECT_EQ(s.radius, c.radius) << MaskStyle::kCaptions[c.style];
    EXPECT_EQ(s.offset, c.offset) << MaskStyle::kCaptions[c.style];
  }
}

class MasksTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    masks_ = std::make_unique<Masks>(*doc_);
    white_ = WritePhoto("white.ppm", Grey(40, 40, 255));
    black_ = WritePhoto("black.ppm", Grey(40, 40, 0));
    // Left half kept, right half cut away.
    IEBitmap half = Grey(40, 40, 0);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 20; ++x) half.Pixel24(x, y) = CreateRGB(255, 255, 255);
    half_ = WritePhoto("half.ppm", half);
  }
  void TearDown() override {
    // The Masks object is released before the base TearDown tears down the document it was
    // constructed with.
    masks_.reset();
    DocumentTest::TearDown();
  }
  std::unique_ptr<Masks> masks_;
  std::string white_, black_, half_;
};

TEST_F(MasksTest, WhiteKeepsThePhotoBlackTurnsItWhiteAndTheMaskIsStretched) {
  const IEBitmap photo = OpenPhoto(1, 120, 80);
  doc_->SetMode(mdMasks);
  ASSERT_TRUE(masks_->Ok(white_));
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Mask");
  ASSERT_TRUE(masks_->Ok(black_));
  // Masks do not pile up: each Ok starts again from the unmasked photo, so after white and then
  // black the result is plain white.
  EXPECT_TRUE(SamePixels(doc_->Layer0(), Grey(120, 80, 255))) << "only the second mask shows";
  // The square mask covers the whole 120 x 80 photo: its left half keeps
  // the left 60 columns.
  ASSERT_TRUE(masks_->Ok(half_));
  EXPECT_EQ(doc_->Layer0().Pixel24(10, 40), photo.Pixel24(10, 40));
  // Column 110 lies in the right 60 columns, which the stretched mask maps to its black half, so
  // the pixel turns white.
  EXPECT_EQ(doc_->Layer0().Pixel24(110, 40), CreateRGB(255, 255, 255));
  EXPECT_FALSE(doc_->Layer0().HasAlphaChannel());
  // Ok changes only Layer0, and the committed image still holds the original photo.
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo)) << "OK does not commit";
}

TEST_F(MasksTest, ShadowStylesEnlargeThePhotoAndShadeTheWhite) {
  OpenPhoto(2, 240, 160);
  masks_->style = 1;
  ASSERT_TRUE(masks_->Ok(half_));
  // r = round(400 / 120) = 3, offset 2: the picture grows by the shadow.
  EXPECT_GT(doc_->Layer0().Width(), 240);
  const IETriple right = doc_->Layer0().Pixel24(125, 80);
  EXPECT_LT(right.r, 255) << "the shadow falls right of the kept half";
  masks_->style = 0;
  // Going back to style 0 with the same mask gives width 240 again, so the enlargement comes from
  // the style and not from an earlier Ok.
  ASSERT_TRUE(masks_->Ok(half_));
  EXPECT_EQ(doc_->Layer0().Width(), 240);
}

TEST_F(MasksTest, CancelShowsTheUnmaskedPhotoAndKeepsTheUndoStep) {
  const IEBitmap photo = OpenPhoto(3, 60, 40);
  masks_->Ok(black_);
  masks_->Cancel();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Mask");
  EXPECT_TRUE(doc_->UndoItem().enabled);
}

TEST_F(MasksTest, AMaskThatCannotBeReadIsToldAndChangesNothing) {
  const IEBitmap photo = OpenPhoto(4, 60, 40);
  WriteText("broken.jpg", "not a picture");
  // A missing file, a file with non-image content and an empty path must each fail in the same
  // way: one message, no change to the photo and no undo step.
  for (const std::string& path : {Path("missing.jpg"), Path("broken.jpg"), std::string()}) {
    SCOPED_TRACE(path);
    // shown is cleared on each pass so that the size check counts only this path's message.
    ui_.shown.clear();
    EXPECT_FALSE(masks_->Ok(path));
    EXPECT_EQ(ui_.Messages().size(), 1u);
    EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
    EXPECT_FALSE(doc_->UndoItem().enabled);
  }
}

}  // namespace
}  // namespace velmora::test
