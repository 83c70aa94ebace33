/*
 * Checks how borders are built on a test document. The margin rounding and the texture tiling are
 * tested on their own. Then Borders::Ok and Cancel run on photos opened through the fixture, with
 * settings and texturePath set directly on the Borders object. Each Ok rebuilds the background
 * from the uncommitted photo and records an undo item without committing. A mode change commits
 * the result, and Cancel puts the photo back.
 */
#include "decor/Borders.h"

#include <gtest/gtest.h>

#include "decor/Drawing.h"
#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

// The default background colour: a border built with untouched settings shows exactly this colour
// outside the photo.
constexpr Color kBlue = 155 | 201 << 8 | 247 << 16;

// Margin = width × position / 400, rounded half to even: 1000 × 5 / 400 = 12.5 gives 12, while
// 1000 × 95 / 400 = 237.5 gives 238.
TEST(BorderMarginTest, MarginsAreQuarterPercentsOfTheWidthRoundedHalfToEven) {
  const struct {
    int width, position, margin;
  } cases[] = {{1000, 5, 12}, {1000, 95, 238}, {1000, 30, 75}, {600, 30, 45}, {46341, 95, 11006}};
  for (const auto& c : cases) EXPECT_EQ(BorderMargin(c.width, c.position), c.margin) << c.width << " " << c.position;
}

TEST(TileTextureTest, TilesStartAtTheTopLeftAndAreCutByTheEdges) {
  const IEBitmap tile = Photo(7, 5, 2);
  IEBitmap target(20, 12, IEPixelFormat::ie24RGB);
  TileTexture(tile, target);
  for (auto [x, y] : {std::pair{0, 0}, {8, 1}, {19, 11}, {14, 10}})
    EXPECT_EQ(target.Pixel24(x, y), tile.Pixel24(x % 7, y % 5)) << x << "," << y;
  TileTexture(IEBitmap(), target);  // nothing to tile: nothing happens
}

class BordersTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // Borders is made only after the base fixture has built the document, and TearDown drops it
    // before that document is torn down.
    borders_ = std::make_unique<Borders>(*doc_);
  }
  void TearDown() override {
    borders_.reset();
    DocumentTest::TearDown();
  }
  std::unique_ptr<Borders> borders_;
};

// With the default position 30 the margin is 1000 × 30 / 400 = 75, so 1000 × 600 becomes 1150 ×
// 750 and the photo's corners land at (75, 75) and (1074, 674).
TEST_F(BordersTest, TheWorkedExamplePutsThePhotoOnA1150By750Background) {
  const IEBitmap photo = OpenPhoto(1, 1000, 600);
  doc_->SetMode(mdBorders);
  ASSERT_TRUE(borders_->Ok());
  EXPECT_EQ(doc_->Layer0().Width(), 1150);
  EXPECT_EQ(doc_->Layer0().Height(), 750);
  EXPECT_EQ(doc_->Layer0().Pixel24(75, 75), photo.Pixel24(0, 0));
  EXPECT_EQ(doc_->Layer0().Pixel24(1074, 674), photo.Pixel24(999, 599));
  EXPECT_EQ(doc_->Layer0().Pixel24(10, 10), ColorToTriple(kBlue));
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
  EXPECT_TRUE(doc_->Imaga().Layer(0)->Locked);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Borders");
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo)) << "OK does not commit";
}

TEST_F(BordersTest, PortraitPhotosTakeEveryMarginFromTheWidth) {
  OpenPhoto(2, 600, 1000);
  ASSERT_TRUE(borders_->Ok());
  // 600 × 30 / 400 = 45 on all four sides, with the height of 1000 not used, giving 690 × 1090.
  EXPECT_EQ(doc_->Layer0().Width(), 690);
  EXPECT_EQ(doc_->Layer0().Height(), 1090);
}

TEST_F(BordersTest, TheWhiteEdgeGrowsWithThePhotosWidth) {
  const struct {
    int width, thickness;
  } cases[] = {{400, 1}, {1200, 3}, {1600, 3}, {2000, 3}, {2800, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    const IEBitmap photo = OpenPhoto(3, c.width, 60);
    borders_->settings.whiteEdge = true;
    ASSERT_TRUE(borders_->Ok());
    const int m = BorderMargin(c.width, 30);
    const IETriple white = CreateRGB(255, 255, 255);
    // The edge is painted over the photo's outer columns rather than added outside them: the last
    // edge column is white, and the next one is still the photo's own pixel.
    EXPECT_EQ(doc_->Layer0().Pixel24(m + c.thickness - 1, m + 30), white);
    EXPECT_EQ(doc_->Layer0().Pixel24(m + c.thickness, m + 30), photo.Pixel24(c.thickness, 30));
  }
}

TEST_F(BordersTest, ShadowsPlaceTheEnlargedPhotoLayerByTheirRadius) {
  const IEBitmap photo = OpenPhoto(4, 1000, 600);
  // "Right Shadow": r = 13, the layer at (36, 36), grown by 2 x 10 + 65 = 85
  // with the photo centred (42 on the left). "Direct Shadow": r = 20, the
  // layer at (25, 25), grown by 100.
  const struct {
    int style, photoAt;
  } cases[] = {{1, 36 + 42}, {2, 25 + 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(BorderSettings::kStyles[c.style]);
    borders_->settings.style = c.style;
    ASSERT_TRUE(borders_->Ok());
    EXPECT_EQ(doc_->Layer0().Pixel24(c.photoAt + 500, c.photoAt + 300), photo.Pixel24(500, 300));
    EXPECT_EQ(doc_->Layer0().Pixel24(c.photoAt + 10, c.photoAt + 10), photo.Pixel24(10, 10));
    // The shadow darkens the background beside the photo's lower right corner.
    const IETriple beside = doc_->Layer0().Pixel24(c.photoAt + 1000 + 2, c.photoAt + 590);
    EXPECT_LT(beside.b, ColorToTriple(kBlue).b);
  }
}

TEST_F(BordersTest, EveryOkStartsAgainAndAClosedDialogCommitsNestedBorders) {
  const IEBitmap photo = OpenPhoto(5, 200, 100);
  borders_->settings.colour = clBlack;
  borders_->Ok();
  borders_->settings.colour = kBlue;
  borders_->Ok();
  // 200 × 30 / 400 = 15, so the width is 230: the second Ok started again from the 200-pixel photo
  // rather than bordering the first result.
  EXPECT_EQ(doc_->Layer0().Width(), 230);
  EXPECT_EQ(doc_->Layer0().Pixel24(0, 0), ColorToTriple(kBlue)) << "only the second background";
  borders_->Cancel();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  // The Textures dialog's OK builds borders, and its closing re-runs the
  // mode handler, which commits them: the next OK borders the bordered photo.
  borders_->Ok();
  doc_->ModaChange();
  borders_->Ok();
  // After the commit the 230-pixel photo is the base: 230 × 30 / 400 = 17.25 rounds to 17, giving
  // 264.
  EXPECT_EQ(doc_->Layer0().Width(), 230 + 2 * BorderMargin(230, 30));
}

TEST_F(BordersTest, TexturesAreTiledAndAMissingOneFallsBackOrIsTold) {
  const IEBitmap tile = Photo(16, 16, 9);
  const std::string texture = WritePhoto("tex.ppm", tile);
  OpenPhoto(6, 200, 100);
  borders_->settings.texture = true;
  borders_->texturePath = texture;
  ASSERT_TRUE(borders_->Ok());
  // Tiling starts at the background's top-left corner, so x = 17 wraps round to tile column 1.
  EXPECT_EQ(doc_->Layer0().Pixel24(17, 3), tile.Pixel24(1, 3));

  borders_->texturePath.clear();  // an empty Textures folder
  ui_.shown.clear();
  // An empty path still succeeds: one message is shown and the plain colour is used instead.
  ASSERT_TRUE(borders_->Ok());
  EXPECT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(doc_->Layer0().Pixel24(0, 0), ColorToTriple(kBlue));

  doc_->SetMode(mdBorders);
  const IEBitmap committed = doc_->CommittedImage();
  const std::string caption = doc_->UndoItem().caption;
  borders_->texturePath = Path("gone.png");
  ui_.shown.clear();
  // A path to a missing file makes Ok fail after one message, leaving the committed photo and its
  // single layer as they were.
  EXPECT_FALSE(borders_->Ok());
  EXPECT_EQ(ui_.Messages().size(), 1u);
  EXPECT_TRUE(SamePixels(doc_->Layer0(), committed));
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
}

}  // namespace
}  // namespace velmora::test
