// The Effects page's logic driven headless through the Document: previews
// that never stack, Apply that effects build on, and what each chain must
// give (two tones, white scratches, a dark soft frame, grey tints).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "document/DocumentFixture.h"
#include "imaging/ImageProc.h"
#include "tools/Effects.h"

namespace velmora::test {
namespace {

// `ops` run on a copy of `picture`, as reference.
IEBitmap Processed(IEBitmap picture, const std::function<void(ImageProc&)>& ops) {
  BitmapTarget target(picture);
  ImageProc proc(target);
  // The reference run switches off automatic undo on the processor working on the copy.
  proc.AutoUndo = false;
  ops(proc);
  return picture;
}

// Packs each pixel as 0xRRGGBB into a set of distinct colours; for example (255, 128, 0) becomes
// 0xFF8000.
std::set<uint32_t> Colours(const IEBitmap& b) {
  std::set<uint32_t> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const IETriple& t = b.Pixel24(x, y);
      out.insert(t.r << 16 | t.g << 8 | t.b);
    }
  return out;
}

// HSL lightness on a 0 to 1 scale, as the border test's 0.5 drops assume.
double Lightness(const IETriple& t) {
  double h = 0, s = 0, l = 0;
  RGBToHSL(t, h, s, l);
  return l;
}

class EffectsTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    tab_ = std::make_unique<EffectsTab>(*doc_, dir_);
  }
  void TearDown() override {
    tab_.reset();
    DocumentTest::TearDown();
  }

  // An overlay of w x h in the program's folder: white with the columns in
  // `dark` black.
  void WriteOverlay(int w, int h, std::initializer_list<int> dark) {
    IEBitmap o = Solid(w, h, RGB(255, 255, 255));
    for (int x : dark)
      for (int y = 0; y < h; ++y) o.Pixel24(x, y) = RGB(0, 0, 0);
    ASSERT_TRUE(WriteImage(Path(kScratchOverlayName), o).ok);
  }

  // The sepia reference: hue 40 and luminosity 1.1, with saturation 50 unless a test moves the
  // slider.
  IEBitmap Sepia(const IEBitmap& photo, int saturation = 50) {
    return Processed(photo, [&](ImageProc& p) { p.Colorize(40, saturation, 1.1); });
  }

  std::unique_ptr<EffectsTab> tab_;
};

TEST_F(EffectsTest, PreviewsStartAgainFromTheCommittedImageAndCancelBringsItBack) {
  const IEBitmap photo = OpenPhoto(1, 40, 30);
  tab_->EffectyChange(EffectsTab::kColorize);
  tab_->SetPosition(EffectsTab::CHue, 300);
  // The second preview below must replace the first: the expected result is one Colorize at hue
  // 90, not 300 and then 90.
  tab_->sButton6Click();
  tab_->SetPosition(EffectsTab::CHue, 90);
  tab_->sButton6Click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), Processed(photo, [](ImageProc& p) { p.Colorize(90, 50, 1.0); })));
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo));
  // Previews alone leave nothing to undo.
  EXPECT_FALSE(doc_->UndoItem().enabled);

  tab_->sButton7Click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

TEST_F(EffectsTest, ApplyKeepsTheEffectOnceAndTheNextPagePreviewsOnTopOfIt) {
  const IEBitmap photo = OpenPhoto(2, 400, 24);
  tab_->EffectyChange(EffectsTab::kWave);
  tab_->SetPosition(EffectsTab::WAmp, 4);
  tab_->SetPosition(EffectsTab::WLen, 30);
  tab_->sButton6Click();
  tab_->sButton6Click();
  tab_->sButton8Click();
  // 400 pixels wide: the sizes scale by 400 / 800.
  const IEBitmap waved = Processed(photo, [](ImageProc& p) { p.Wave(2, 15, 100, false); });
  const IEBitmap wavedAtSlider = Processed(photo, [](ImageProc& p) { p.Wave(4, 30, 100, false); });
  // Guards the test itself: if both sizes gave the same pixels, the scaling could not be seen.
  ASSERT_FALSE(SamePixels(waved, wavedAtSlider)) << "the fixture must show a missing width scaling";
  EXPECT_TRUE(SamePixels(doc_->Layer0(), waved));
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), waved));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Filter");
  // The undo image is the photo as it was before Apply, not any of the previews.
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo));

  tab_->sButton7Click();  // Cancel after Apply: nothing to take away
  EXPECT_TRUE(SamePixels(doc_->Layer0(), waved));

  tab_->EffectyChange(EffectsTab::kSepia);
  tab_->sButton6Click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), Sepia(waved)));
  // The sepia preview works on the waved image and still leaves a single layer.
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
}

TEST_F(EffectsTest, ApplyAfterAPreviewOfOtherSettingsStartsFromTheCommittedImage) {
  const IEBitmap photo = OpenPhoto(3, 30, 20);
  tab_->SetPosition(EffectsTab::SepSat, 90);
  tab_->sButton6Click();
  tab_->SetPosition(EffectsTab::SepSat, 10);
  // Apply uses the slider as it stands (10), starting from the committed photo rather than from
  // the preview made at 90.
  tab_->sButton8Click();
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), Sepia(photo, 10)));
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo));
  doc_->Undo();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

// No photo is opened, so all three buttons leave the layer as it was and create no undo step.
TEST_F(EffectsTest, NothingHappensWithoutAPhoto) {
  const IEBitmap before = doc_->Layer0();
  tab_->sButton6Click();
  tab_->sButton8Click();
  tab_->sButton7Click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), before));
  EXPECT_FALSE(doc_->UndoItem().enabled);
}

TEST_F(EffectsTest, StampAndOldPaperGiveTwoSepiaTones) {
  const IEBitmap photo = OpenPhoto(4, 64, 48);
  for (auto stamp : {SepiaSettings::kStamp, SepiaSettings::kOldPaper}) {
    SCOPED_TRACE(stamp);
    tab_->SetStamp(stamp);
    // Each preview starts from the committed photo, so the second stamp is not applied on top of
    // the first.
    tab_->sButton6Click();
    const auto tones = Colours(doc_->Layer0());
    ASSERT_EQ(tones.size(), 2u);
    // Both tones are sepia: red over green over blue (black stays black).
    for (uint32_t c : tones)
      if (c != 0) {
        // Checks red above green above blue in the packed colour; pure black is let through.
        EXPECT_TRUE((c >> 16) > ((c >> 8) & 255) && ((c >> 8) & 255) > (c & 255)) << std::hex << c;
      }
  }
}

TEST_F(EffectsTest, TheOverlaysDarkPartsLetWhiteThroughTheSepiaPhoto) {
  const IEBitmap photo = OpenPhoto(5, 40, 20);
  // A 4-pixel-wide overlay stretched 10 times: its column 1 covers 10..19.
  WriteOverlay(4, 2, {1});
  tab_->SetScratch(true);
  tab_->sButton6Click();
  const IEBitmap sepia = Sepia(photo);
  const IEBitmap& out = doc_->Layer0();
  // The overlay leaves no extra layer behind, and the remaining layer has no box and cannot be
  // selected.
  ASSERT_EQ(doc_->Imaga().LayerCount(), 1);
  EXPECT_FALSE(doc_->Imaga().Layer(0)->ShowBox);
  EXPECT_FALSE(doc_->Imaga().Layer(0)->Selectable);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool scratched = x >= 10 && x < 20;
      const IETriple want = scratched ? RGB(255, 255, 255) : sepia.Pixel24(x, y);
      ASSERT_EQ(out.Pixel24(x, y), want) << x << "," << y;
    }
  // Passes when the output has no alpha channel, or only a fully opaque one.
  EXPECT_FALSE(out.HasAlphaChannel() && !out.AlphaAllOpaque());
}

TEST_F(EffectsTest, WithoutAReadableOverlayTheScratchesAreLeftOutAndTheRestRuns) {
  const IEBitmap photo = OpenPhoto(6, 40, 30);
  const IEBitmap expected = Sepia(photo, 70);
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"missing", [] {}},
      {"not a picture", [this] { WriteText(kScratchOverlayName, "not a PNG at all"); }},
      {"truncated", [this] {
         WriteOverlay(40, 30, {3});
         const std::string png = ReadText(Path(kScratchOverlayName));
         WriteText(kScratchOverlayName, png.substr(0, png.size() / 2));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The overlay file is removed first, so each case starts from no file and then makes its own.
    std::filesystem::remove(Path(kScratchOverlayName));
    c.make();
    tab_->SetPosition(EffectsTab::SepSat, 70);
    tab_->SetScratch(true);
    tab_->sButton8Click();
    EXPECT_TRUE(SamePixels(doc_->CommittedImage(), expected));
    EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
    // An unreadable overlay raises no message; the rest of the chain still runs at saturation 70.
    EXPECT_TRUE(ui_.Messages().empty());
    // Undo returns to the photo, so every case applies to the same starting image.
    doc_->Undo();
  }
}

TEST_F(EffectsTest, DarkBordersDarkenASoftFrameAndLeaveNoSelection) {
  const IEBitmap photo = OpenPhoto(7, 1000, 800);
  // The selection mask depth is set to 1 beforehand; afterwards there is no selection and the
  // depth is still 1.
  doc_->Imaga().SelectionMaskDepth(1);
  tab_->SetDarkBorders(true);
  tab_->sButton6Click();
  const IEBitmap sepia = Sepia(photo);
  const IEBitmap& out = doc_->Layer0();
  EXPECT_FALSE(doc_->Imaga().HasSelection());
  EXPECT_EQ(doc_->Imaga().SelectionMask().Depth(), 1);
  // Deep inside the rectangle (50, 50)-(950, 750), past the feathering: untouched.
  for (auto [x, y] : {std::pair{500, 400}, {250, 250}, {750, 550}})
    EXPECT_EQ(out.Pixel24(x, y), sepia.Pixel24(x, y)) << x << "," << y;
  // Far outside it the lightness drops by 0.5 (the full -50 %), less so
  // towards the rectangle, through the soft edge.
  auto drop = [&](int x, int y) { return Lightness(sepia.Pixel24(x, y)) - Lightness(out.Pixel24(x, y)); };
  // The drop is capped by the pixel's own lightness, since lightness cannot fall below 0.
  auto full = [&](int x, int y) { return std::min(0.5, Lightness(sepia.Pixel24(x, y))); };
  EXPECT_NEAR(drop(2, 2), full(2, 2), 0.03);
  EXPECT_NEAR(drop(997, 797), full(997, 797), 0.03);
  // The drop shrinks from x = 10 to 45 to 110 across the feathered edge and is still above zero at
  // 110.
  EXPECT_GT(drop(10, 400), drop(45, 400));
  EXPECT_GT(drop(45, 400), drop(110, 400));
  EXPECT_GT(drop(110, 400), 0.0);
}

TEST_F(EffectsTest, DarkBordersOnAPhotoTooSmallForAMarginLeaveItAlone) {
  // 9 pixels wide: the margin rounds to 0 and the frame is empty; the
  // photo must not be darkened all over instead.
  const IEBitmap photo = OpenPhoto(8, 9, 7);
  tab_->SetDarkBorders(true);
  tab_->sButton6Click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), Sepia(photo)));
}

TEST_F(EffectsTest, TwoColoursGiveBlackAndWhiteAndTheSilverTintGivesGreyTones) {
  const IEBitmap photo = OpenPhoto(9, 50, 40);
  tab_->EffectyChange(EffectsTab::kReduceColors);
  tab_->SetPosition(EffectsTab::ColCount, 2);
  tab_->sButton6Click();
  const auto bw = Colours(doc_->Layer0());
  // Two colours come out as pure black and pure white only.
  EXPECT_EQ(bw, (std::set<uint32_t>{0x000000, 0xFFFFFF}));

  const TintArguments silver = SingleTintArguments(kDefaultTint);
  EXPECT_EQ(silver.saturation, 0);
  // The default tint has no saturation and a luminosity factor of 2 x 0.753, about 1.506.
  EXPECT_NEAR(silver.luminosity, 2 * 0.753, 0.001);

  tab_->SetPosition(EffectsTab::ColCount, 5);
  tab_->SetToner(true);
  tab_->sButton6Click();
  const IEBitmap& out = doc_->Layer0();
  const IEBitmap reduced = Processed(photo, [](ImageProc& p) {
    // The reference reduces the photo to 5 colours and converts it back to 24 bit, without the
    // tint.
    p.ConvertTo(5, false);
    p.ConvertTo24Bit();
  });
  ASSERT_GT(Colours(out).size(), 2u);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const IETriple t = out.Pixel24(x, y);
      // The silver tint turns every pixel grey: red, green and blue are equal.
      ASSERT_TRUE(t.r == t.g && t.g == t.b) << x << "," << y;
    }
  // Lighter by the factor: a mid grey of the reduced picture comes out lighter.
  EXPECT_GT(Lightness(out.Pixel24(25, 20)), Lightness(reduced.Pixel24(25, 20)));
}

TEST_F(EffectsTest, TheTintFollowsTheColourDialogAndACancelKeepsIt) {
  OpenPhoto(10, 30, 20);
  // No colour is queued, so the dialog counts as cancelled and the default tint stays.
  tab_->ChooseTonColor();  // cancelled
  EXPECT_EQ(tab_->TonColor(), kDefaultTint);
  // TonColor keeps red in the low byte, the reverse of the 0xRRGGBB packing in Colours.
  ui_.colors.push_back(0x000000FF);  // red
  tab_->ChooseTonColor();
  EXPECT_EQ(tab_->TonColor(), 0x000000FFu);
  const TintArguments red = SingleTintArguments(0x000000FF);
  EXPECT_EQ(red.hue, 0);
  // Pure red maps to hue 0 and saturation 99.
  EXPECT_EQ(red.saturation, 99);

  tab_->EffectyChange(EffectsTab::kReduceColors);
  tab_->SetToner(true);
  tab_->sButton6Click();
  for (uint32_t c : Colours(doc_->Layer0())) {
    const int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
    // Unpacked with Colours' layout, tones of red have red at least as high as green, and green
    // equal to blue.
    EXPECT_TRUE(r >= g && g == b) << std::hex << c;  // tones of red
  }
}

}  // namespace
}  // namespace velmora::test
