// Greeting cards, picture frames and collages driven headless through the
// Document: the three layers Preview builds, Apply, Cancel, and the files
// that cannot be used.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cards/TemplateFixture.h"
#include "decor/LayeredTemplates.h"

namespace velmora::test {
namespace {

const IETriple kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

bool Near(IETriple a, IETriple b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class LayeredTemplatesTest : public TemplateTest {
 protected:
  // A 40 x 40 photo opened and the Cards mode entered; the 60 x 40 card's
  // window is (10, 5)-(50, 35).
  void SetUp() override {
    TemplateTest::SetUp();
    photo_ = OpenPhoto(1, 40, 40);
    doc_->SetMode(mdGreetingCards);
    red_ = WriteCard("red.ppm", 60, 40, kRed, {10, 5, 50, 35});
    blue_ = WriteCard("blue.ppm", 60, 40, kBlue, {10, 5, 50, 35});
  }

  IEBitmap photo_;
  std::string red_, blue_;
};

TEST_F(LayeredTemplatesTest, CardPreviewLaysTheCardOverTheMovablePhoto) {
  GreetingCards cards(*doc_);
  cards.k(red_);
  LayerCanvas& c = doc_->Imaga();
  ASSERT_EQ(c.LayerCount(), 3);
  // 0: white ground of the card's size.
  EXPECT_EQ(Layer(0).Bitmap.Width(), 60);
  EXPECT_EQ(Layer(0).Bitmap.Height(), 40);
  EXPECT_EQ(Layer(0).Bitmap.Pixel24(30, 20), RGB(255, 255, 255));
  EXPECT_FALSE(Layer(0).Selectable);  // a press beside the photo picks nothing up
  EXPECT_TRUE(Layer(0).Locked);
  // 1: the photo, 360/400 of the card's height, centred, cut at the card.
  EXPECT_TRUE(SamePixels(Layer(1).Bitmap, photo_));
  EXPECT_EQ(PlaceOf(1), (PhotoPlace{12, 2, 36, 36}));
  EXPECT_TRUE(Layer(1).ClipToBase);
  EXPECT_EQ(c.CurrentLayerIndex(), 1);
  // 2: the card, see-through in its window, out of the mouse's reach.
  EXPECT_EQ(PlaceOf(2), (PhotoPlace{0, 0, 60, 40}));
  EXPECT_EQ(Layer(2).Opacity, 200);
  EXPECT_TRUE(Layer(2).Locked);
  EXPECT_FALSE(Layer(2).Selectable);
  EXPECT_LE(Layer(2).Bitmap.Alpha(30, 20), 3);
  EXPECT_GE(Layer(2).Bitmap.Alpha(2, 2), 252);
  EXPECT_EQ(c.MouseInteract(), miMoveLayers | miResizeLayers);
  EXPECT_TRUE(c.KeepLayerAspect());
  EXPECT_EQ(doc_->Guidance(), LayeredTemplates::kPlaceHint);
  EXPECT_FALSE(doc_->UndoItem().enabled);
  EXPECT_FALSE(doc_->RedoItem().enabled);
  EXPECT_TRUE(doc_->PreviewSnapshotTaken());
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(LayeredTemplatesTest, EveryPreviewStartsAgainFromThePhoto) {
  GreetingCards cards(*doc_);
  cards.k(red_);
  cards.k(blue_);  // another card replaces the first, never stacks on it
  ASSERT_EQ(doc_->Imaga().LayerCount(), 3);
  EXPECT_TRUE(SamePixels(Layer(1).Bitmap, photo_));
  cards.sButton11Click();
  ASSERT_EQ(doc_->Imaga().LayerCount(), 1);
  const IEBitmap& merged = doc_->Layer0();
  EXPECT_EQ(merged.Width(), 60);
  EXPECT_EQ(merged.Height(), 40);
  EXPECT_EQ(merged.Pixel24(1, 1), kBlue);  // opaque again: no trace of the red card
  // The window shows the photo's pixel drawn there: (30, 20) is photo pixel (20, 20).
  EXPECT_TRUE(Near(merged.Pixel24(30, 20), photo_.Pixel24(20, 20)));
  EXPECT_EQ(doc_->Guidance(), LayeredTemplates::kAppliedHint);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Effect");
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo_));
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo_));
  // Preview after Apply: the photo without the first card.
  cards.k(red_);
  EXPECT_TRUE(SamePixels(Layer(1).Bitmap, photo_));
  cards.sButton11Click();
  EXPECT_EQ(doc_->Layer0().Pixel24(1, 1), kRed);
}

TEST_F(LayeredTemplatesTest, ApplyWithoutAPreviewAsksForATemplateAndArmsUndo) {
  GreetingCards cards(*doc_);
  cards.sButton11Click();
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{"Please select a template."});
  EXPECT_TRUE(doc_->UndoItem().enabled);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Effect");
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo_));
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo_));
  // Applied once, a second Apply has nothing to merge.
  cards.k(red_);
  cards.sButton11Click();
  const IEBitmap applied = doc_->Layer0();
  cards.sButton11Click();
  EXPECT_EQ(ui_.Messages().size(), 2u);
  EXPECT_TRUE(SamePixels(doc_->Layer0(), applied));
}

TEST_F(LayeredTemplatesTest, CancelShowsThePhotoWithTheMouseOff) {
  GreetingCards cards(*doc_);
  cards.k(red_);
  cards.sButton2Click();
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo_));
  EXPECT_EQ(doc_->Imaga().MouseInteract(), 0u);
  EXPECT_FALSE(doc_->UndoItem().enabled);  // as the preview left them
  EXPECT_FALSE(doc_->RedoItem().enabled);
  // The collage page's Cancel does the same after an Apply.
  Collages collages(*doc_);
  cards.k(blue_);
  cards.sButton11Click();
  collages.sButton19Click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo_));
}

TEST_F(LayeredTemplatesTest, FilesThatCannotBeUsedChangeNothing) {
  WriteTemplate("small-mask.ppm", 60, 40, kRed, {10, 5, 50, 35}, "unused.jpeg");
  WriteMask("small-mask.ppm.jpeg", 30, 20, {5, 5, 25, 15});
  WriteTemplate("no-mask.ppm", 60, 40, kRed, {10, 5, 50, 35}, "elsewhere.jpeg");
  WriteText("broken.ppm", "P6\n60 40\n255\nshort");
  WriteMask("broken.ppm.jpeg", 60, 40, {10, 5, 50, 35});
  const std::string flat =
      WriteCollage("flat", 100, 80, kGreen, {20, 10, 50, 50}, "[Frame]\nx0=20\ny0=10\nx1=30\ny1=0\n");
  const std::string narrow =
      WriteCollage("narrow", 100, 80, kGreen, {20, 10, 50, 50}, "[Frame]\nx0=20\ny0=10\nx1=-4\ny1=40\n");
  struct Case {
    const char* what;
    std::string path;
    bool collage;
    std::string said;  // a part of the message
  } cases[] = {
      {"nothing selected", "", false, "Please select a template."},
      {"the card is missing", Path("gone.ppm"), false, "gone.ppm"},
      {"the card cannot be decoded", Path("broken.ppm"), false, "broken.ppm"},
      {"the mask is missing", Path("no-mask.ppm"), false, "no-mask.ppm.jpeg"},
      {"the mask has another size", Path("small-mask.ppm"), false, "30 x 20"},
      {"the collage window has no height", flat, true, "height is 0"},
      {"the collage window has a negative width", narrow, true, "width is -4"},
  };
  for (const Case& c : cases) {
    ui_.shown.clear();
    GreetingCards cards(*doc_);
    Collages collages(*doc_);
    if (c.collage)
      collages.sButton17Click(c.path);
    else
      cards.k(c.path);
    ASSERT_EQ(ui_.Messages().size(), 1u) << c.what;
    EXPECT_NE(ui_.Messages()[0].find(c.said), std::string::npos) << c.what << ": " << ui_.Messages()[0];
    EXPECT_EQ(doc_->Imaga().LayerCount(), 1) << c.what;
    EXPECT_TRUE(SamePixels(doc_->Layer0(), photo_)) << c.what;
    EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo_)) << c.what;
    EXPECT_FALSE(doc_->PreviewSnapshotTaken()) << c.what;
    EXPECT_EQ(doc_->Imaga().MouseInteract(), 0u) << c.what;
  }
}

TEST_F(LayeredTemplatesTest, PortraitFramesTurnFrameMaskAndGroundTogether) {
  // A 900 x 600 frame: red on the left half, green on the right; its window
  // (50, 50)-(400, 550) lies in the red half.
  IEBitmap frame = Solid(900, 600, kGreen);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 450; ++x) frame.Pixel24(x, y) = kRed;
  ASSERT_TRUE(WriteImage(Path("frame.ppm"), frame).ok);
  WriteMask("frame.ppm.jpeg", 900, 600, {50, 50, 400, 550});
  photo_ = OpenPhoto(2, 400, 300);
  doc_->SetMode(mdPictureFrames);
  PictureFrames frames(*doc_);

  frames.sButton10Click(Path("frame.ppm"));
  EXPECT_EQ(Layer(0).Bitmap.Width(), 900);
  EXPECT_EQ(PlaceOf(1), (PhotoPlace{90, 30, 720, 540}));

  frames.portrait = true;
  frames.sButton10Click(Path("frame.ppm"));
  ASSERT_EQ(doc_->Imaga().LayerCount(), 3);
  for (int i : {0, 2}) {
    EXPECT_EQ(Layer(i).Bitmap.Width(), 600) << i;
    EXPECT_EQ(Layer(i).Bitmap.Height(), 900) << i;
  }
  EXPECT_EQ(PlaceOf(1), (PhotoPlace{30, 248, 540, 405}));
  // A quarter turn counter-clockwise: the left half went to the bottom,
  // and the window with it.
  const IEBitmap& turned = Layer(2).Bitmap;
  EXPECT_EQ(turned.Pixel24(300, 700), kRed);
  EXPECT_LE(turned.Alpha(300, 700), 3);
  EXPECT_EQ(turned.Pixel24(300, 200), kGreen);
  EXPECT_GE(turned.Alpha(300, 200), 252);
  EXPECT_EQ(doc_->Guidance(), LayeredTemplates::kPlaceHint);

  frames.sButton11Click();
  EXPECT_EQ(doc_->Layer0().Width(), 600);
  EXPECT_EQ(doc_->Layer0().Height(), 900);
}

TEST_F(LayeredTemplatesTest, CollagesCoverTheirWindowAndLeaveTheHistoryAlone) {
  photo_ = OpenPhoto(3, 120, 80);
  doc_->SetMode(mdCollages);
  doc_->EnableUndo("Edit");
  const std::string framed =
      WriteCollage("1", 100, 80, kBlue, {20, 10, 50, 50}, "[Frame]\nx0=20\ny0=10\nx1=30\ny1=40\n");
  const std::string plain = WriteCollage("2", 160, 120, kBlue, {55, 55, 110, 110}, "");
  Collages collages(*doc_);

  collages.sButton17Click(framed);
  ASSERT_EQ(doc_->Imaga().LayerCount(), 3);
  EXPECT_EQ(PlaceOf(1), (PhotoPlace{5, 10, 60, 40}));
  EXPECT_EQ(Layer(2).Opacity, 200);
  EXPECT_TRUE(Layer(1).ClipToBase);
  EXPECT_EQ(doc_->Guidance(), LayeredTemplates::kPlaceHint);
  EXPECT_TRUE(doc_->UndoItem().enabled);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Edit");
  EXPECT_FALSE(doc_->PreviewSnapshotTaken());

  collages.sButton17Click(plain);  // no settings file: the 55-pixel square at (55, 55)
  EXPECT_EQ(PlaceOf(1), (PhotoPlace{41, 55, 82, 55}));

  collages.sButton11Click();
  ASSERT_EQ(doc_->Imaga().LayerCount(), 1);
  EXPECT_EQ(doc_->Layer0().Width(), 160);
  EXPECT_EQ(doc_->Layer0().Pixel24(2, 2), kBlue);
  // Window pixel (80, 80) shows photo pixel (57, 37): the nearest source pixels of 39 / 82 and 25 / 55.
  EXPECT_TRUE(Near(doc_->Layer0().Pixel24(80, 80), photo_.Pixel24(57, 37)));
  EXPECT_TRUE(doc_->PreviewSnapshotTaken());
}

}  // namespace
}  // namespace velmora::test
