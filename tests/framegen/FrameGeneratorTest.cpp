/*
 * Checks the frame maker at each level: FrameSizes turns photo size, tile size, width and the
 * keep-proportions flag into a FrameGeometry, the tile-turning helpers and BuildFrameCanvas lay
 * out the bands and corners, GenerateFrame joins tile and photo into one bitmap, and
 * FrameGenerator runs this against a document with undo, guidance, messages and saved settings.
 * The fixture writes two 16 pixel tiles that differ only at (0, 0), so a frame made from the wrong
 * one shows. The document tests expect every OK to frame the committed photo, never the previous
 * frame, and Cancel to drop a frame only until the next mode change.
 */
#include "decor/FrameGenerator.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"
#include "document/Settings.h"

namespace velmora::test {
namespace {

// A tile whose every pixel is different, so a pixel from the wrong place or
// the wrong orientation shows.
Bitmap32 Tile(int s) {
  Bitmap32 t;
  t.SetSize(s, s);
  // The casts keep only the low eight bits, so channel values wrap on larger tiles; alpha 255
  // keeps every pixel opaque.
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x)
      t.Pixel(x, y) = Rgba{static_cast<uint8_t>(7 * x + 3 * y), static_cast<uint8_t>(11 * y),
                           static_cast<uint8_t>(13 * x), 255};
  return t;
}

TEST(FrameSizesTest, TheWorkedSizesForAFortyPixelTileAtWidthSeven) {
  // Each row gives the photo size, the flag, then the expected geometry for a 40 pixel tile at
  // width 7. Without kept proportions all margins are 70, so the result is 1000 + 2 x 70 = 1140 by
  // 600 + 2 x 70 = 740, with the photo at (70, 70). With them, H follows the photo's shape, 42 for
  // a photo 600 high and 1000 wide, and the remaining fields are checked as exact numbers.
  const struct {
    int PW, PH;
    bool keep;
    int W, H, CW, CH, nx, ny, RW, RH, px, py;
  } cases[] = {
      {1000, 600, false, 70, 70, 651, 423, 16, 11, 1140, 740, 70, 70},
      {1000, 600, true, 70, 42, 651, 391, 16, 10, 1138, 684, 69, 42},
      {600, 1000, true, 32, 53, 501, 835, 13, 21, 664, 1106, 31, 53},
      {800, 800, true, 56, 56, 651, 651, 16, 16, 910, 912, 55, 56},
  };
  for (const auto& c : cases) {
    // Names the failing row by its photo size and flag.
    SCOPED_TRACE(std::to_string(c.PW) + " x " + std::to_string(c.PH) + (c.keep ? " keep" : ""));
    FrameGeometry g;
    ASSERT_TRUE(FrameSizes(c.PW, c.PH, 40, 7, c.keep, g));
    EXPECT_EQ(g.W, c.W);
    EXPECT_EQ(g.H, c.H);
    EXPECT_EQ(g.CW, c.CW);
    EXPECT_EQ(g.CH, c.CH);
    EXPECT_EQ(g.nx, c.nx);
    EXPECT_EQ(g.ny, c.ny);
    EXPECT_EQ(g.resultW, c.RW);
    EXPECT_EQ(g.resultH, c.RH);
    EXPECT_EQ(g.photoX, c.px);
    EXPECT_EQ(g.photoY, c.py);
  }
}

TEST(FrameSizesTest, AMarginOfNoPixelsIsRefused) {
  FrameGeometry g;
  // FrameSizes returns false instead of producing a zero margin; the 50 and 51 pixel wide photos,
  // with the same tile and width, show that the boundary lies between them.
  EXPECT_FALSE(FrameSizes(50, 40, 40, 1, false, g));
  EXPECT_FALSE(FrameSizes(1000, 10, 40, 1, true, g)) << "the top margin of a very wide photo rounds to 0";
  EXPECT_TRUE(FrameSizes(51, 40, 40, 1, false, g));
}

TEST(FrameCanvasTest, TilesTurnSoThatTheirTopRowFacesOutwards) {
  const Bitmap32 t = Tile(6);
  const Bitmap32 m = MirroredTile(t), c = ClockwiseTile(t), a = CounterClockwiseTile(t);
  // Comparing every pixel of the 6 pixel tile means an index that is off by one in any of the
  // three turns fails, not just a wrong corner.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(m.Pixel(x, y), t.Pixel(x, 5 - y));
      EXPECT_EQ(c.Pixel(x, y), t.Pixel(y, 5 - x));
      EXPECT_EQ(a.Pixel(x, y), t.Pixel(5 - y, x));
    }
  // The outer edge: the tile's top row runs along the right band's outer
  // column and the left band's outer column.
  EXPECT_EQ(c.Pixel(5, 0), t.Pixel(0, 0));
  EXPECT_EQ(a.Pixel(0, 5), t.Pixel(0, 0));
}

TEST(FrameCanvasTest, EachCornerHalfComesFromTheBandItTouches) {
  const int s = 8;
  const Bitmap32 t = Tile(s), m = MirroredTile(t), c = ClockwiseTile(t), a = CounterClockwiseTile(t);
  FrameGeometry g;
  // A 400 x 300 photo with an 8 pixel tile at width 10; each corner cell is s x s and sits against
  // the canvas corners at CW - s and CH - s.
  ASSERT_TRUE(FrameSizes(400, 300, s, 10, false, g));
  Bitmap32 canvas;
  ASSERT_TRUE(BuildFrameCanvas(t, g, false, canvas));
  // Each corner cell is split between the two bands that meet there: top-left and bottom-right
  // along the main diagonal, the other two along the anti-diagonal. Pixels on the diagonal go to
  // the first band listed.
  const struct {
    const char* cell;
    int ox, oy;
    bool anti;  // split along the anti-diagonal
    const Bitmap32* first;   // j >= i, or i + j <= s - 1 (diagonal included)
    const Bitmap32* second;  // the other half
  } cells[] = {{"top-left", 0, 0, false, &t, &a},
               {"top-right", g.CW - s, 0, true, &t, &c},
               {"bottom-right", g.CW - s, g.CH - s, false, &c, &m},
               {"bottom-left", 0, g.CH - s, true, &a, &m}};
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.cell);
    for (int i = 0; i < s; ++i)
      for (int j = 0; j < s; ++j) {
        // For s = 8 in the top-left cell, pixel j = 3, i = 5 has j < i, so it is expected from the
        // counter-clockwise tile of the left band.
        const bool first = cell.anti ? i + j <= s - 1 : j >= i;
        EXPECT_EQ(canvas.Pixel(cell.ox + j, cell.oy + i), (first ? cell.first : cell.second)->Pixel(j, i))
            << j << "," << i;
      }
  }
  // The canvas centre lies in the interior left for the photo, so it keeps the default Rgba.
  EXPECT_EQ(canvas.Pixel(g.CW / 2, g.CH / 2), Rgba{}) << "the inside is never drawn";
  EXPECT_EQ(canvas.Pixel(s, 0), t.Pixel(0, 0)) << "the top band starts with the tile as it is";
}

TEST(GenerateFrameTest, ThePhotoSitsUntouchedOrUnderTheBandsWhenProportionsAreKept) {
  const IEBitmap photo = Photo(1000, 600, 3);
  const Bitmap32 tile = Tile(40);
  FrameSettings s;
  s.keepProportions = false;
  IEBitmap out;
  // The output sizes equal the width-7 rows of the FrameSizes table for this 40 pixel tile, so the
  // default settings give that geometry here.
  ASSERT_EQ(GenerateFrame(photo, tile, s, out), "");
  ASSERT_EQ(out.Width(), 1140);
  ASSERT_EQ(out.Height(), 740);
  // The corners and the edge midpoints of the photo must land unchanged at offset (70, 70).
  for (auto [x, y] : {std::pair{0, 0}, {999, 599}, {500, 0}, {0, 300}})
    EXPECT_EQ(out.Pixel24(70 + x, 70 + y), photo.Pixel24(x, y));

  s.keepProportions = true;
  ASSERT_EQ(GenerateFrame(photo, tile, s, out), "");
  ASSERT_EQ(out.Width(), 1138);
  ASSERT_EQ(out.Height(), 684);
  // With kept proportions the photo starts at (69, 42), and its centre pixel still shows.
  EXPECT_EQ(out.Pixel24(69 + 500, 42 + 300), photo.Pixel24(500, 300));
  // The bands are about 70 pixels high: the photo's top rows are hidden.
  EXPECT_NE(out.Pixel24(69 + 500, 42 + 5), photo.Pixel24(500, 5));
}

TEST(GenerateFrameTest, ANonSquareTileOrAHairlineFrameIsRefused) {
  Bitmap32 wide;
  wide.SetSize(40, 30);
  IEBitmap out;
  // The error text is expected to contain "square". The second call, a 40 x 30 photo at width 1,
  // fails as well, and out is left empty.
  EXPECT_NE(GenerateFrame(Photo(300, 200, 1), wide, FrameSettings{}, out).find("square"), std::string::npos);
  EXPECT_NE(GenerateFrame(Photo(40, 30, 1), Tile(8), FrameSettings{1, false, false}, out), "");
  EXPECT_EQ(out.Width(), 0);
}

// Builds a Settings and a FrameGenerator on the fixture's doc_ and writes the two tiles, keeping
// their paths: tile_ with rows shaded by y, and other_ with a black pixel at (0, 0).
class FrameGeneratorTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    settings_ = std::make_unique<Settings>(dir_);
    gen_ = std::make_unique<FrameGenerator>(*doc_, *settings_);
    IEBitmap tile(16, 16, IEPixelFormat::ie24RGB);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) tile.Pixel24(x, y) = CreateRGB(200, 10 * y, 150);
    tile_ = WritePhoto("tile.bmp", tile);
    IEBitmap other = tile;
    other.Pixel24(0, 0) = CreateRGB(0, 0, 0);
    other_ = WritePhoto("other.bmp", other);
  }
  void TearDown() override {
    // The generator, built on *doc_ and *settings_, is destroyed before the base fixture tears the
    // document down.
    gen_.reset();
    DocumentTest::TearDown();
  }
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<FrameGenerator> gen_;
  std::string tile_, other_;
};

TEST_F(FrameGeneratorTest, EveryOkStartsFromTheCommittedPhotoAndCancelTakesTheFrameAway) {
  const IEBitmap photo = OpenPhoto(1, 400, 300);
  doc_->SetMode(mdFrameGenerator);
  gen_->settings = {7, false, false};
  // Framing with other_ first and then with tile_ must leave exactly what GenerateFrame gives for
  // the photo and tile_, so the second OK starts again from the committed photo.
  ASSERT_TRUE(gen_->Ok(other_));
  ASSERT_TRUE(gen_->Ok(tile_));
  IEBitmap expected;
  Bitmap32 tile;
  ASSERT_TRUE(tile.LoadFromFile(tile_));
  ASSERT_EQ(GenerateFrame(photo, tile, gen_->settings, expected), "");
  EXPECT_TRUE(SamePixels(doc_->Layer0(), expected)) << "only the second frame shows";
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Framing");
  // The undo image is the photo, not the first frame, so undo goes back to the photo past both
  // OKs.
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo));
  EXPECT_EQ(doc_->Guidance(), ModeGuidance(mdFrameGenerator));
  gen_->Cancel();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  // Kept by the next mode change, and Cancel no longer removes it then.
  gen_->Ok(tile_);
  doc_->SetMode(mdEdit);
  doc_->SetMode(mdFrameGenerator);
  // After leaving and re-entering the mode, Cancel leaves the committed frame in place.
  gen_->Cancel();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), expected));
}

TEST_F(FrameGeneratorTest, TheInnerShadowFollowsThePhotosWidthAndIsIgnoredWithKeptProportions) {
  // At width 10 the shadow makes no visible difference on a 45 pixel wide photo but does on a 900
  // pixel one. Each case frames twice, with and without the shadow, and compares the two results.
  const struct {
    int width;
    bool shadowShows;
  } cases[] = {{45, false}, {900, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const IEBitmap photo = OpenPhoto(2, c.width, 200);
    gen_->settings = {10, false, true};
    ASSERT_TRUE(gen_->Ok(tile_));
    const IEBitmap shadowed = doc_->Layer0();
    gen_->settings.innerShadow = false;
    gen_->Ok(tile_);
    EXPECT_EQ(!SamePixels(doc_->Layer0(), shadowed), c.shadowShows);
  }
  // Turning kept proportions on disables the shadow option and saves the flag in
  // settings_->SaveProp; framing with and without innerShadow then gives the same pixels.
  gen_->SetKeepProportions(true);
  EXPECT_FALSE(gen_->InnerShadowEnabled());
  EXPECT_TRUE(settings_->SaveProp);
  gen_->settings.innerShadow = true;
  gen_->Ok(tile_);
  const IEBitmap kept = doc_->Layer0();
  gen_->settings.innerShadow = false;
  gen_->Ok(tile_);
  EXPECT_TRUE(SamePixels(doc_->Layer0(), kept));
  gen_->SetKeepProportions(false);
  EXPECT_FALSE(settings_->SaveProp);
}

TEST_F(FrameGeneratorTest, WhatCannotBeFramedIsToldAndChangesNothing) {
  IEBitmap wide(20, 10, IEPixelFormat::ie24RGB);
  const std::string notSquare = WritePhoto("wide.bmp", wide);
  const struct {
    const char* what;
    int photoWidth;
    std::string tile;
  } cases[] = {{"a tile that cannot be read", 300, Path("missing.bmp")},
               {"no tile chosen", 300, ""},
               {"a tile that is not square", 300, notSquare},
               {"a frame less than a pixel wide", 40, tile_}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const IEBitmap photo = OpenPhoto(4, c.photoWidth, 30);
    // Messages are cleared for each case, so the single message counted belongs to that case
    // alone. Width 1 against the 40 pixel wide photo is the hairline case.
    ui_.shown.clear();
    gen_->settings = {1, false, false};
    EXPECT_FALSE(gen_->Ok(c.tile));
    EXPECT_EQ(ui_.Messages().size(), 1u);
    // A failed OK leaves Layer0 as the photo and no undo entry available.
    EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
    EXPECT_FALSE(doc_->UndoItem().enabled);
  }
}

}  // namespace
}  // namespace velmora::test
