// velmora-batch --card, --frame, --collage and --place: the photo placed as
// the window's Preview places it and merged as Apply merges it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "batch/BatchFixture.h"
#include "imaging/Color.h"

namespace velmora::test {
namespace {

class TemplateOptionsTest : public BatchTest {
 protected:
  // A template of one colour (PPM, exact) and its grey JPEG mask at
  // `maskRel`: white, black in the window (x1, y1)-(x2, y2).
  std::string MakeTemplate(const std::string& rel, int w, int h, IETriple colour, const std::string& maskRel,
                           int x1, int y1, int x2, int y2) {
    fs::create_directories(fs::path(Path(rel)).parent_path());
    fs::create_directories(fs::path(Path(maskRel)).parent_path());
    IEBitmap picture(w, h, IEPixelFormat::ie24RGB), mask(w, h, IEPixelFormat::ie24RGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        picture.Pixel24(x, y) = colour;
        const uint8_t v = x >= x1 && x < x2 && y >= y1 && y < y2 ? 0 : 255;
        mask.Pixel24(x, y) = IETriple{v, v, v};
      }
    EXPECT_TRUE(WriteImage(Path(rel), picture).ok);
    SaveParams p;
    p.jpegQuality = 95;
    EXPECT_TRUE(WriteImage(Path(maskRel) + ".tmp.jpg", mask, p).ok);
    fs::rename(Path(maskRel) + ".tmp.jpg", Path(maskRel));
    return Path(rel);
  }
  static bool Near(IETriple a, IETriple b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
  }
};

const IETriple kGreen{0, 200, 0};

TEST_F(TemplateOptionsTest, TemplatesTakeThePhotoAtTheDefaultPlaceOrWhereverPlaceSays) {
  const std::string photo = MakePhoto("photo.ppm", 40, 40);
  const IEBitmap original = Read(photo);
  const std::string card = MakeTemplate("card.ppm", 60, 40, kGreen, "card.ppm.jpeg", 10, 5, 50, 35);
  const std::string frame = MakeTemplate("frame.ppm", 90, 60, kGreen, "frame.ppm.jpeg", 5, 5, 85, 55);
  const std::string collage = MakeTemplate("Custom/c.ppm", 100, 80, kGreen, "Custom/InMask/c.ppm", 20, 10, 50, 50);
  std::ofstream(Path("Custom/c.INI")) << "[Frame]\nx0=20\ny0=10\nx1=30\ny1=40\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int w, h;
    int wx, wy;  // a pixel of the window
    int px, py;  // the photo pixel it shows
  } cases[] = {
      // 36 x 36 at (12, 2): (30, 20) shows photo pixel (20, 20).
      {"card", {"--card", card}, 60, 40, 30, 20, 20, 20},
      // --place after its template, and before it.
      {"card placed", {"--card", card, "--place", "10,5,40,40"}, 60, 40, 30, 20, 20, 15},
      {"placed card", {"--place", "10,5,40,40", "--card", card}, 60, 40, 30, 20, 20, 15},
      // 54 x 54 at (18, 3) in the 90 x 60 frame; turned, 54 x 54 at (3, 18) in 60 x 90.
      {"frame", {"--frame", frame}, 90, 60, 45, 30, 20, 20},
      {"portrait frame", {"--frame", frame + ",portrait"}, 60, 90, 30, 45, 20, 20},
      // 40 x 40 over the 30 x 40 window: at (15, 10); (35, 30) shows (20, 20).
      {"collage", {"--collage", collage}, 100, 80, 35, 30, 20, 20},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {photo};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", Path("out.ppm")});
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    const IEBitmap out = Read(Path("out.ppm"));
    EXPECT_EQ(out.Width(), c.w) << c.what;
    EXPECT_EQ(out.Height(), c.h) << c.what;
    EXPECT_TRUE(Near(out.Pixel24(1, 1), kGreen)) << c.what;  // the template, opaque
    EXPECT_TRUE(Near(out.Pixel24(c.wx, c.wy), original.Pixel24(c.px, c.py))) << c.what;
  }
}

TEST_F(TemplateOptionsTest, TemplatesThatCannotBeUsedFailThatPhotoAndBadValuesAreUsageErrors) {
  const std::string photo = MakePhoto("photo.ppm", 40, 40);
  const std::string card = MakeTemplate("card.ppm", 60, 40, kGreen, "card.ppm.jpeg", 10, 5, 50, 35);
  MakeTemplate("lonely.ppm", 60, 40, kGreen, "lonely-mask.jpeg", 10, 5, 50, 35);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* mentions;
  } cases[] = {
      {{"--card", Path("lonely.ppm")}, 1, "lonely.ppm.jpeg"},
      {{"--card", Path("missing.ppm")}, 1, "missing.ppm"},
      {{"--place", "1,2,3,4"}, 1, "needs a --card"},
      {{"--card", card, "--place", "1,2,0,4"}, 2, "W and H at least 1"},
      {{"--card", card, "--place", "1,2,3"}, 2, "X,Y,W,H"},
      {{"--place", "1,2,3,4", "--place", "1,2,3,4", "--card", card}, 2, "two --place"},
      {{"--card", ""}, 2, "no template file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {photo};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", Path("out.ppm")});
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << c.mentions << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.ppm"))) << c.mentions;
  }
}

}  // namespace
}  // namespace velmora::test
