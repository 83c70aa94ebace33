/*
 * Tests the Accent treatment, which applies one AccentSettings filter to a band along the photo's
 * edges, with a white line inside the band and a hard or feathered inner edge. The band's width is
 * derived from the photo's width and the width setting. Each fixture test opens a plain one-colour
 * photo, puts the document in mdAccent and calls Ok or Cancel on an Accent bound to that document,
 * then reads Layer0 through At. A second Ok starts again from the committed photo instead of
 * stacking on the first result, and Cancel goes back to that photo.
 */
#include "decor/Accent.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

// One colour all over, so that a treated pixel shows at once.
IEBitmap Plain(int w, int h, IETriple c = CreateRGB(90, 120, 150)) {
  IEBitmap b(w, h, IEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel24(x, y) = c;
  return b;
}

class AccentTest : public DocumentTest {
 protected:
  void OpenPlain(int w, int h) {
    ASSERT_TRUE(doc_->OpenFile(WritePhoto("plain.ppm", Plain(w, h))));
    doc_->SetMode(mdAccent);
  }
  void SetUp() override {
    DocumentTest::SetUp();
    // Built after the base SetUp, since doc_ exists only from then on.
    accent_ = std::make_unique<Accent>(*doc_);
  }
  IETriple At(int x, int y) { return doc_->Layer0().Pixel24(x, y); }
  std::unique_ptr<Accent> accent_;
};

// The cases fit band = photoWidth × width / 500 with halves going to the even side: 1250 / 500 =
// 2.5 gives 2, 1750 / 500 = 3.5 gives 4, and 249 / 500 gives 0.
TEST(AccentBandTest, TheBandIsMeasuredFromTheWidthAndRoundedHalfToEven) {
  const struct {
    int photoWidth, width, band;
  } cases[] = {{1000, 25, 50}, {1000, 1, 2}, {1000, 100, 200}, {249, 1, 0}, {1250, 1, 2}, {1750, 1, 4}};
  for (const auto& c : cases) EXPECT_EQ(AccentBand(c.photoWidth, c.width), c.band) << c.photoWidth << " " << c.width;
}

// Default settings on 1000 x 700 give 1000 × 25 / 500 = 50, so the band covers columns 0..49 and
// 950..999 and rows 0..49 and 650..699. The line lies on the two pixels just inside it.
TEST_F(AccentTest, TheWorkedExampleTreatsA50PixelBandWithATwoPixelWhiteLineInside) {
  OpenPlain(1000, 700);
  const IETriple plain = At(500, 350);
  accent_->Ok();
  const IETriple band = At(10, 10);
  EXPECT_NE(band, plain);
  EXPECT_EQ(At(49, 300), band) << "the band is 50 pixels wide at the left";
  EXPECT_EQ(At(500, 650), band) << "and at the bottom, measured from the width";
  const IETriple white = CreateRGB(255, 255, 255);
  for (auto [x, y] : {std::pair{50, 50}, {51, 51}, {949, 300}, {948, 300}, {500, 649}, {500, 648}})
    EXPECT_EQ(At(x, y), white) << x << "," << y;
  EXPECT_EQ(At(52, 300), plain) << "the line is two pixels thick";
  EXPECT_EQ(At(500, 350), plain);
  EXPECT_FALSE(doc_->Imaga().HasSelection());
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Accent");
}

TEST_F(AccentTest, ABandOfNoWidthTreatsTheWholePhoto) {
  OpenPlain(200, 150);
  // On 200 pixels, 200 × 1 / 500 rounds to 0, and a band of 0 treats the whole photo: each channel
  // becomes 255 minus its value.
  accent_->settings = {10, 1, AccentSettings::kHard};  // Negative
  accent_->Ok();
  EXPECT_EQ(At(100, 75), CreateRGB(255 - 90, 255 - 120, 255 - 150));
  EXPECT_EQ(At(0, 0), CreateRGB(255 - 90, 255 - 120, 255 - 150));
}

TEST_F(AccentTest, SoftBordersFadeAcrossTheInnerEdgeAndHardOnesDoNot) {
  OpenPlain(400, 300);
  // 400 × 25 / 500 = 20, so column 25 lies just past the band and its two-pixel line at 20 and 21.
  accent_->settings = {10, 25, AccentSettings::kHard};
  accent_->Ok();
  const IETriple plain = CreateRGB(90, 120, 150);
  EXPECT_EQ(At(25, 150), plain) << "just inside a hard edge";
  accent_->settings.edge = AccentSettings::kSoft;
  accent_->Ok();
  // Feathered with radius 40: the treatment reaches inside the band's edge,
  // weaker the further in.
  EXPECT_NE(At(25, 150), plain);
  // The fade weakens inward: pixel 25 moves further from the plain red value than pixel 60 does.
  EXPECT_GT(std::abs(At(25, 150).r - 90), std::abs(At(60, 150).r - 90));
}

TEST_F(AccentTest, EveryOkStartsFromTheCommittedPhotoAndCancelGoesBack) {
  OpenPlain(300, 200);
  const IEBitmap photo = doc_->Layer0();
  accent_->settings = {10, 25, AccentSettings::kHard};
  accent_->Ok();
  accent_->settings.filter = 2;  // Dark Filter
  accent_->Ok();
  IEBitmap dark = photo;
  {
    OffscreenCanvas c;
    c.Layer(0)->Bitmap = photo;
    // The expected picture is the second settings alone, run on the untouched photo.
    RunAccent(c, accent_->settings);
    dark = c.Layer(0)->Bitmap;
  }
  EXPECT_TRUE(SamePixels(doc_->Layer0(), dark)) << "only the second filter shows";
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo));
  accent_->Cancel();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  // Kept once the mode is left.
  accent_->Ok();
  doc_->SetMode(mdEdit);
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), dark));
}

TEST_F(AccentTest, EveryFilterRunsOnTheBandOnly) {
  for (int f = 0; f < AccentSettings::kFilterCount; ++f) {
    SCOPED_TRACE(AccentSettings::kFilters[f]);
    // The photo is reopened each round so that every filter starts from the plain photo. 1200 × 10
    // / 500 = 24, so (5, 5) lies in the band and (600, 250) does not.
    OpenPlain(1200, 500);
    accent_->settings = {f, 10, AccentSettings::kHard};
    accent_->Ok();
    EXPECT_EQ(At(600, 250), CreateRGB(90, 120, 150));
    // A blur, and a contrast about the picture's own mean, leave one colour
    // as it is.
    if (f != 3 && f != 8) {
      EXPECT_NE(At(5, 5), CreateRGB(90, 120, 150));
    }
  }
}

}  // namespace
}  // namespace velmora::test
