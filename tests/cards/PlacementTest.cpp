// Where the photo goes first: fitted in a card or frame, over a collage's
// window; every rounding halves to even.
#include <gtest/gtest.h>

#include "decor/TemplateStack.h"

namespace velmora {
namespace {

// Each case gives the photo's size pw x ph and the template's size tw x th. The photo is scaled by
// its limiting side to 90 % of the template, then centred. In the first case, a 400 x 400 photo in
// a 600 x 400 card is limited by the height: 0.9 × 400 = 360, so x = (600 − 360) / 2 = 120 and y =
// (400 − 360) / 2 = 20.
TEST(PlacementTest, CardsAndFramesFitThePhotoToNinetyPercentCentred) {
  struct Case {
    const char* what;
    int pw, ph, tw, th;
    PhotoPlace want;
  } cases[] = {
      {"card wider than the photo: the height limits", 400, 400, 600, 400, {120, 20, 360, 360}},
      {"card narrower: the width limits, 137.5 rounds to 138", 600, 300, 500, 500, {25, 138, 450, 225}},
      {"same proportions: 90 % of the width", 800, 600, 400, 300, {20, 15, 360, 270}},
      {"portrait frame 600 x 900, 247.5 rounds to 248", 400, 300, 600, 900, {30, 248, 540, 405}},
      {"the same frame upright: 1.5 > 1.333", 400, 300, 900, 600, {90, 30, 720, 540}},
      {"a tall photo in a wide card, 432.5 rounds to 432", 300, 1000, 1000, 500, {432, 25, 135, 450}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitPhotoInTemplate(c.pw, c.ph, c.tw, c.th), c.want) << c.what;
}

// The photo is scaled so that its shorter fit fills the window, and the excess is split equally on
// both sides. In the first case, 1200 x 800 is scaled by 400 / 800 to 600 x 400, which overhangs
// the 300-wide window by 150 on each side, so x = 100 − 150 = −50. An empty window stands for the
// 55-pixel square at (55, 55).
TEST(PlacementTest, CollagesCoverTheWindowAndOverhangItEqually) {
  struct Case {
    const char* what;
    int pw, ph;
    CollageWindow window;
    PhotoPlace want;
  } cases[] = {
      {"photo wider than the window: overhangs left and right", 1200, 800, {100, 50, 300, 400}, {-50, 50, 600, 400}},
      {"photo taller: overhangs above and below", 600, 900, {100, 50, 300, 400}, {100, 25, 300, 450}},
      {"same proportions: exactly the window", 600, 800, {100, 50, 300, 400}, {100, 50, 300, 400}},
      {"the default 55-pixel square, 27.5 rounds to 28", 100, 50, {}, {27, 55, 110, 55}},
      {"an overhang of 100.5 rounds to 100", 301, 100, {0, 10, 100, 100}, {-100, 10, 301, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverCollageWindow(c.pw, c.ph, c.window), c.want) << c.what;
}

// The third and fourth fields are the width and height, as the message prints them. Zero or a
// negative value gives an empty result rather than a place.
TEST(PlacementTest, AWindowOfNoSizeHoldsNoPhoto) {
  for (const CollageWindow w : {CollageWindow{10, 10, 0, 100}, CollageWindow{10, 10, 100, -5}})
    EXPECT_FALSE(CoverCollageWindow(400, 300, w).has_value()) << w.x1 << " x " << w.y1;
}

// A card's mask appends ".jpeg" to the whole path. A portrait request is dropped for a card and
// kept for a frame. A collage's mask has the same name inside an InMask folder beside it. Its
// settings file swaps only the file's extension for .INI, so the dot in "my.v2" is untouched.
TEST(PlacementTest, CompanionFilesFollowTheLibrarysNaming) {
  const TemplateFiles card = TemplateFilesFor(TemplateFiles::kCard, "/t/Cards/Love/3.jpg");
  EXPECT_EQ(card.mask, "/t/Cards/Love/3.jpg.jpeg");
  EXPECT_FALSE(TemplateFilesFor(TemplateFiles::kCard, "/t/3.jpg", true).portrait);
  EXPECT_TRUE(TemplateFilesFor(TemplateFiles::kFrame, "/t/TempFrames/3.jpg", true).portrait);
  const TemplateFiles collage = TemplateFilesFor(TemplateFiles::kCollage, "/t/my.v2/4.jpg");
  EXPECT_EQ(collage.mask, "/t/my.v2/InMask/4.jpg");
  EXPECT_EQ(collage.settings, "/t/my.v2/4.INI");
}

}  // namespace
}  // namespace velmora
