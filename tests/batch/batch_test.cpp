// velmora-batch as users run it: a process with arguments, files, an exit
// status and messages on stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "document/files/ImageFile.h"
#include "imaging/Color.h"
#include "imaging/IEBitmap.h"
#include "batch/BatchFixture.h"

// The test's own environment, handed to posix_spawn in Spawn so that the child sees the same
// variables.
extern char** environ;

using namespace velmora;
using namespace velmora::test;

namespace {

TEST_F(BatchTest, AppliesOperationsInOrderAndWritesTheResult) {
  const std::string in = MakePhoto("in.ppm");
  const IEBitmap original = Read(in);

  // Negative twice is the identity; ConvertToGray afterwards makes grey.
  RunResult r = Run({in, "--op", "Negative", "--op", "Negative", "--op", "ConvertToGray", "-o", Path("out.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  const IEBitmap out = Read(Path("out.ppm"));
  ASSERT_EQ(out.Width(), original.Width());
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const IETriple o = original.Pixel24(x, y), p = out.Pixel24(x, y);
      // Grey comes from the original with weights of 21, 71 and 8 hundredths, truncated: r = 100,
      // g = 50, b = 10 gives 5730 / 100 = 57 on all three channels.
      const int grey = (o.r * 21 + o.g * 71 + o.b * 8) / 100;
      EXPECT_EQ(p, (IETriple{static_cast<uint8_t>(grey), static_cast<uint8_t>(grey), static_cast<uint8_t>(grey)}));
    }
}

TEST_F(BatchTest, ThumbnailOptionStoresOneInJpegAsSaveAsDoes) {
  const std::string in = MakePhoto("in.ppm", 400, 300);
  ASSERT_EQ(Run({in, "-o", Path("plain.jpg")}).status, 0);
  ASSERT_EQ(Run({in, "--thumbnail", "-o", Path("thumb.jpg")}).status, 0);
  auto bytes = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  // Built with an explicit length so that both NUL bytes are part of the header searched for.
  const std::string exif("Exif\0\0", 6);
  // Without --thumbnail, no EXIF segment is written at all.
  EXPECT_EQ(bytes(Path("plain.jpg")).find(exif), std::string::npos);
  const std::string withThumb = bytes(Path("thumb.jpg"));
  const size_t at = withThumb.find(exif);
  ASSERT_NE(at, std::string::npos);
  // The thumbnail is a JPEG of its own inside the EXIF segment.
  EXPECT_NE(withThumb.find("\xFF\xD8\xFF", at), std::string::npos);
  // The embedded thumbnail leaves the main picture at its full 400 pixels.
  EXPECT_EQ(Read(Path("thumb.jpg")).Width(), 400);
}

TEST_F(BatchTest, SelectionLimitsTheOperations) {
  const std::string in = MakePhoto("in.ppm");
  const IEBitmap original = Read(in);
  // Both mask depths are tried. The box 2,1,5,4 is X1,Y1,X2,Y2 with X2 and Y2 excluded, as inside
  // shows, and the op may change only b.
  for (const char* depth : {"1", "8"}) {
    RunResult r = Run({in, "--select", "2,1,5,4", "--mask-depth", depth, "--op", "IntensityRGBall 0,0,-250", "-o",
                       Path("out.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    const IEBitmap out = Read(Path("out.ppm"));
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) {
        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
        const IETriple o = original.Pixel24(x, y), p = out.Pixel24(x, y);
        EXPECT_EQ(p.r, o.r);
        EXPECT_EQ(p.g, o.g);
        // A 1-bit mask applies the op fully. An 8-bit one scales the change by 255 × 1024 / 2^18 =
        // 255/256, with the shift rounding down: b = 200 gives -199.2, rounded to -200, so 0.
        if (!inside)
          EXPECT_EQ(p.b, o.b) << depth << "-bit mask, pixel " << x << "," << y;
        else if (std::string(depth) == "1")
          EXPECT_EQ(p.b, 0);
        else  // a full 8-bit selection moves 255/256 of the way
          EXPECT_EQ(p.b, o.b + ((-o.b * 255 * 1024) >> 18));
      }
  }
}

// With several inputs, -o names a folder, and each output keeps its input's stem with the --format
// extension.
TEST_F(BatchTest, SeveralPhotosGoToAFolderWithTheChosenFormat) {
  const std::string a = MakePhoto("a.ppm"), b = MakePhoto("b.ppm", 3, 3);
  fs::create_directories(Path("out"));
  RunResult r = Run({a, b, "--op", "HSLvar 0,0,-50", "--format", "png", "-o", Path("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("out/a.png")).Width(), 8);
  EXPECT_EQ(Read(Path("out/b.png")).Width(), 3);
}

TEST_F(BatchTest, BadUsageExitsWithTwoAndWritesNothing) {
  const std::string in = MakePhoto("in.ppm");
  const std::string out = Path("out.ppm");
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  // The last three cases are no -o, one file -o for two inputs, and -o with no input at all.
  const std::vector<Case> cases = {
      {{in, "--op", "Sharpenify 3", "-o", out}, "Sharpenify"},
      {{in, "--op", "HSLvar 0,0", "-o", out}, "HSLvar 0,0"},
      {{in, "--op", "HSLvar 0,x,0", "-o", out}, "'x'"},
      {{in, "--op", "Contrast 1.5", "-o", out}, "'1.5'"},
      {{in, "--op", "ConvertToGray 1", "-o", out}, "ConvertToGray"},
      {{in, "--frobnicate", "-o", out}, "--frobnicate"},
      {{in, "--quality", "101", "-o", out}, "--quality"},
      {{in, "--mask-depth", "4", "-o", out}, "--mask-depth"},
      {{in, "--select", "5,5,2,2", "-o", out}, "--select"},
      {{in}, "-o"},
      {{in, "-o", Path("out.xyz")}, "xyz"},
      {{in, in, "-o", out}, out},
      {{"-o", out}, "input"},
  };
  // A usage error exits with 2 and prints a single line naming the culprit, and out must not
  // appear.
  for (const auto& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.mentions << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.mentions;
  }
}

TEST_F(BatchTest, BadPhotosFailAloneAndAreSummarised) {
  const std::string good = MakePhoto("good.ppm");
  const std::string bad = Path("bad.ppm");
  // The header promises 8 x 6 pixels, but only a few bytes follow.
  std::ofstream(bad) << "P6\n8 6\n255\nshort";
  const std::string missing = Path("missing.ppm");
  fs::create_directories(Path("out"));

  // A folder run goes on past failures: only good.ppm is written, the status is 1, and each failed
  // input is named along with the count.
  RunResult r = Run({bad, good, missing, "--op", "Negative", "-o", Path("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(Path("out/good.ppm")));
  EXPECT_FALSE(fs::exists(Path("out/bad.ppm")));
  EXPECT_FALSE(fs::exists(Path("out/missing.ppm")));
  EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 of 3 photos failed"), std::string::npos) << r.err;

  // One photo that cannot be written: a destination folder that does not exist.
  r = Run({good, "-o", Path("nowhere/out.ppm")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nowhere/out.ppm"), std::string::npos) << r.err;
  // One line only: a single failed photo gets no summary line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(BatchTest, SelectionOutsideThePictureIsAnErrorForThatPhoto) {
  const std::string in = MakePhoto("in.ppm");
  // A box beyond the 8 x 6 picture is valid usage but fails this photo, with exit 1.
  RunResult r = Run({in, "--select", "100,100,120,120", "--op", "Negative", "-o", Path("out.ppm")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("outside"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("out.ppm")));
}

TEST_F(BatchTest, AlphaIsComposedOverWhiteForFormatsWithoutIt) {
  IEBitmap bmp(2, 1, IEPixelFormat::ie24RGB);
  bmp.Pixel24(0, 0) = IETriple{0, 0, 0};
  bmp.Pixel24(1, 0) = IETriple{0, 0, 0};
  // Pixel 0 is fully transparent and pixel 1 is opaque. PPM has no alpha, so the first comes out
  // white and the second keeps its black.
  bmp.SetAlpha(0, 0, 0);
  bmp.SetAlpha(1, 0, 255);
  ASSERT_TRUE(WriteImage(Path("clip.png"), bmp).ok);
  RunResult r = Run({Path("clip.png"), "-o", Path("flat.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  const IEBitmap out = Read(Path("flat.ppm"));
  EXPECT_EQ(out.Pixel24(0, 0), (IETriple{255, 255, 255}));
  EXPECT_EQ(out.Pixel24(1, 0), (IETriple{0, 0, 0}));
}

// A picture of one colour, written for --layer.
std::string SolidFile(const std::string& path, int w, int h, IETriple t) {
  IEBitmap bmp(w, h, IEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.Pixel24(x, y) = t;
  EXPECT_TRUE(WriteImage(path, bmp).ok);
  return path;
}

TEST_F(BatchTest, LayersAreMergedIntoThePhotoInOrder) {
  const std::string in = MakePhoto("in.ppm");  // 8 x 6
  const IEBitmap photo = Read(in);
  // The file name holds a comma, so parsing --layer must not split the path at it.
  const std::string red = SolidFile(Path("red,1.ppm"), 3, 2, IETriple{0, 0, 200});
  const std::string blue = SolidFile(Path("blue.ppm"), 2, 2, IETriple{250, 0, 0});
  // The colour the widened canvas takes where neither the photo nor a layer lies, as (8, 5) checks
  // below.
  const IETriple margin = ColorToTriple(clBtnFace);
  struct Case {
    std::vector<std::string> layers;
    int width, height;
  };
  // Red is 3 x 2. At (6, 1) it ends at column 9, widening 8 to 9; with clip the width stays 8. At
  // (-2, 5) it ends at row 7, widening 6 to 7, and its columns left of 0 are dropped.
  const std::vector<Case> cases = {
      {{red + ",6,1"}, 9, 6},             // past the right edge: the photo widens
      {{red + ",6,1,255,clip"}, 8, 6},    // clipped to the photo: it does not
      {{red + ",-2,5"}, 8, 7},            // the left part is lost, the bottom widens
      {{red + ",6,1", blue + ",7,0,128"}, 9, 6},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {in};
    for (const auto& l : c.layers) args.insert(args.end(), {"--layer", l});
    args.insert(args.end(), {"-o", Path("out.ppm")});
    RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << c.layers[0] << ": " << r.err;
    const IEBitmap out = Read(Path("out.ppm"));
    ASSERT_EQ(out.Width(), c.width) << c.layers[0];
    ASSERT_EQ(out.Height(), c.height) << c.layers[0];
  }
  // The last case pixel by pixel: the photo, red over it and past it, the
  // half-covering blue over both, the margin where nothing lies.
  const IEBitmap out = Read(Path("out.ppm"));
  EXPECT_EQ(out.Pixel24(0, 0), photo.Pixel24(0, 0));
  EXPECT_EQ(out.Pixel24(6, 2), (IETriple{0, 0, 200}));
  EXPECT_EQ(out.Pixel24(8, 5), margin);
  const IETriple under = photo.Pixel24(7, 0);
  // Opacity 128 moves half the way, rounded down by the shift: dst 0 and src 250 give 125, while
  // dst 200 and src 0 give 200 - 100 = 100.
  const auto half = [](int dst, int src) { return static_cast<uint8_t>(dst + ((128 * (src - dst)) >> 8)); };
  // At (7, 0) blue lies over the photo alone, since red starts on row 1. At (8, 1) blue lies over
  // red, past the photo's right edge.
  EXPECT_EQ(out.Pixel24(7, 0), (IETriple{half(under.b, 250), half(under.g, 0), half(under.r, 0)}));
  EXPECT_EQ(out.Pixel24(8, 1), (IETriple{half(0, 250), 0, half(200, 0)}));
}

TEST_F(BatchTest, InvertedAndFeatheredSelectionsLimitTheOperations) {
  const std::string in = SolidFile(Path("in.ppm"), 30, 20, IETriple{200, 200, 200});
  // Inverted, only the pixels outside 10,5-20,15 turn negative: 255 - 200 = 55 outside, and 200 is
  // kept inside.
  RunResult r = Run({in, "--select", "10,5,20,15", "--invert-selection", "--op", "Negative", "-o", Path("inv.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  IEBitmap out = Read(Path("inv.ppm"));
  EXPECT_EQ(out.Pixel24(15, 10).b, 200);
  EXPECT_EQ(out.Pixel24(9, 10).b, 55);
  EXPECT_EQ(out.Pixel24(0, 0).b, 55);

  // Radius 2: the kernel reaches 9 pixels, the box grows by 10.
  const std::string big = SolidFile(Path("big.ppm"), 40, 30, IETriple{200, 200, 200});
  r = Run({big, "--select", "10,5,30,25", "--mask-depth", "8", "--feather", "2", "--op", "Negative", "-o",
           Path("soft.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  out = Read(Path("soft.ppm"));
  // (20, 15) is deep inside the box. (9, 15) is one pixel left of it and partly selected. (0, 15)
  // is ten pixels out.
  EXPECT_EQ(out.Pixel24(20, 15).b, 55);  // fully selected: 255/256 of the way
  EXPECT_GT(out.Pixel24(9, 15).b, 55);   // partly selected
  EXPECT_LT(out.Pixel24(9, 15).b, 200);
  EXPECT_EQ(out.Pixel24(0, 15).b, 200);  // out of the kernel's reach

  // Inverting a selection of the whole photo leaves nothing to work on.
  r = Run({in, "--select", "0,0,30,20", "--invert-selection", "--op", "Negative", "-o", Path("none.ppm")});
  // The inverted mask is empty, which fails the photo with exit 1 instead of writing it unchanged.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("none.ppm")));
}

TEST_F(BatchTest, BadLayerAndSelectionOptionsAreUsageErrors) {
  const std::string in = MakePhoto("in.ppm");
  const std::string out = Path("out.ppm");
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  // The cases cover layer specs short of a file and two numbers, an opacity past 0..255, clip
  // without an opacity and an unknown last word. They also cover selection options given without
  // the ones they depend on.
  const std::vector<Case> cases = {
      {{"--layer", "a.png"}, "--layer"},
      {{"--layer", "a.png,1"}, "--layer"},
      {{"--layer", "a.png,1,x"}, "--layer"},
      {{"--layer", ",1,2"}, "--layer"},
      {{"--layer", "a.png,1,2,256"}, "0..255"},
      {{"--layer", "a.png,1,2,clip"}, "--layer"},
      {{"--layer", "a.png,1,2,9,blend"}, "--layer"},
      {{"--invert-selection"}, "--select"},
      {{"--feather", "2", "--mask-depth", "8"}, "--select"},
      {{"--select", "1,1,4,4", "--feather", "2"}, "--mask-depth 8"},
      {{"--select", "1,1,4,4", "--mask-depth", "8", "--feather", "0"}, "--feather"},
      {{"--select", "1,1,4,4", "--mask-depth", "8", "--feather", "2x"}, "--feather"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {in};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", out});
    RunResult r = Run(args);
    // c.args[0] labels each case, since every case here starts with its option.
    EXPECT_EQ(r.status, 2) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// Each failure fails only this photo, with exit 1, and the message names the input photo as well
// as the culprit.
TEST_F(BatchTest, ABadLayerOrAnOversizedMergeFailsThatPhoto) {
  const std::string in = MakePhoto("in.ppm");
  const std::string bad = Path("bad.png");
  std::ofstream(bad) << "not a picture";
  // A valid 2 x 2 layer, so that only its offset can make the merge fail.
  const std::string good = SolidFile(Path("good.ppm"), 2, 2, IETriple{1, 2, 3});
  struct Case {
    std::string layer;
    std::string mentions;
  };
  // A layer 70000 pixels to the right asks for a merged canvas the program refuses with "cannot be
  // merged".
  const std::vector<Case> cases = {
      {bad + ",0,0", bad},
      {Path("missing.png") + ",0,0", "missing.png"},
      {good + ",70000,0", "cannot be merged"},
  };
  for (const auto& c : cases) {
    RunResult r = Run({in, "--layer", c.layer, "-o", Path("out.ppm")});
    EXPECT_EQ(r.status, 1) << c.layer << ": " << r.err;
    EXPECT_NE(r.err.find(in), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.ppm")));
  }
}

// --effect: the Effects tab's pages by caption with their slider positions.
TEST_F(BatchTest, EffectArgumentsOutsideTheSlidersOrMisspelledAreUsageErrors) {
  const std::string in = MakePhoto("in.ppm");
  // Each case names a slider range, option or form that the message must quote; misspelt page
  // names get "expected a page".
  struct Case {
    const char* effect;
    const char* says;
  } cases[] = {
      {"Sepia 9", "10..90"},
      {"Sepia 91,Stamp", "10..90"},
      {"Colorize 360,100,50", "0..359"},
      {"Colorize 0,0,50", "1..200"},
      {"Colorize 0,1,100", "1..99"},
      {"Wave 31,1,0", "1..30"},
      {"Wave 1,151,0", "1..150"},
      {"Wave 1,1,-1", "0..359"},
      {"Watercolor 13,1,0", "1..12"},
      {"Watercolor 1,0,0", "1..100"},
      {"Watercolor 1,1,-51", "-50..50"},
      {"Reduce Colors 1", "2..30"},
      {"Reduce Colors 31,clWhite", "2..30"},
      {"Reduce Colors 3,beige-ish", "not a colour"},
      {"Reduce Colors 3,clWhite,2", "COUNT[,TINT]"},
      {"Sepia 50,Stamp,Old Paper", "twice"},
      {"Sepia 50,Sparkle", "unknown sepia option"},
      {"Sepia fifty", "not an integer"},
      {"Wave 1,2", "expected 3 numbers"},
      {"Watercolour 3,20,0", "expected a page"},
      {"ReduceColors 3", "expected a page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    const RunResult r = Run({in, "--effect", c.effect, "-o", Path("out.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("out.png")));
  }
}

// The window scales the wave and the brush with the photo's width (W / 800
// per slider step); the command line must give the same picture.
TEST_F(BatchTest, EffectSizesScaleWithThePhotosWidth) {
  // 1600 pixels is twice 800, so each size step counts double. Wave 10,110,100 equals Wave
  // 20,220,100, and Watercolor 3 equals Opening 6, with its other two values passed on as they
  // are.
  const std::string in = MakePhoto("in.ppm", 1600, 24);
  struct Case {
    const char* effect;
    std::vector<std::string> ops;
  } cases[] = {
      {"Wave 10,110,100", {"Wave 20,220,100,false"}},
      {"Watercolor 3,20,10", {"Opening 6", "Sharpen 20,3", "HSLvar 0,10,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    // The effect and its spelled-out ops must agree pixel for pixel.
    ASSERT_EQ(Run({in, "--effect", c.effect, "-o", Path("effect.png")}).status, 0);
    std::vector<std::string> args = {in};
    for (const auto& op : c.ops) args.insert(args.end(), {"--op", op});
    args.insert(args.end(), {"-o", Path("ops.png")});
    ASSERT_EQ(Run(args).status, 0);
    const IEBitmap a = Read(Path("effect.png")), b = Read(Path("ops.png"));
    ASSERT_EQ(a.Width(), b.Width());
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.Pixel24(x, y), b.Pixel24(x, y)) << x << "," << y;
  }
}

// The scratches come from M12.png beside the program: a copy of
// velmora-batch in a folder of the test's own, with and without one.
TEST_F(BatchTest, SepiaScratchesComeFromTheOverlayBesideTheProgram) {
  const std::string in = MakePhoto("in.ppm", 16, 6);
  // A copy of the program in bin lets M12.png be put beside it without touching the build's own
  // folder.
  fs::create_directories(Path("bin"));
  const std::string program = Path("bin/velmora-batch");
  fs::copy_file(VELMORA_BATCH, program);

  ASSERT_EQ(Run({in, "--effect", "Sepia 50", "-o", Path("plain.png")}, program).status, 0);
  // With no overlay beside the copy, Scratch still succeeds and leaves plain sepia.
  RunResult r = Run({in, "--effect", "Sepia 50,Scratch", "-o", Path("missing.png")}, program);
  ASSERT_EQ(r.status, 0) << r.err;
  const IEBitmap plain = Read(Path("plain.png")), missing = Read(Path("missing.png"));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(missing.Pixel24(x, y), plain.Pixel24(x, y));

  // 4 x 1, stretched 4 times: its black column 2 covers columns 8..11.
  IEBitmap overlay(4, 1, IEPixelFormat::ie24RGB);
  // Stretched to the photo's 16 columns, a factor of 4, column 2 covers columns 8..11, which must
  // come out white.
  for (int x = 0; x < 4; ++x) overlay.Pixel24(x, 0) = x == 2 ? IETriple{0, 0, 0} : IETriple{255, 255, 255};
  ASSERT_TRUE(WriteImage(Path("bin/M12.png"), overlay).ok);
  r = Run({in, "--effect", "Sepia 50,Scratch", "-o", Path("scratched.png")}, program);
  ASSERT_EQ(r.status, 0) << r.err;
  const IEBitmap scratched = Read(Path("scratched.png"));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 16; ++x) {
      const IETriple want = x >= 8 && x < 12 ? IETriple{255, 255, 255} : plain.Pixel24(x, y);
      ASSERT_EQ(scratched.Pixel24(x, y), want) << x << "," << y;
    }
}

TEST_F(BatchTest, ReduceColorsWithATintGivesTonesOfThatTint) {
  const std::string in = MakePhoto("in.ppm", 20, 12);
  // The same tint spelled two ways, as a hex value and as a colour name; with either, each pixel
  // must come out with r = g = b.
  for (const char* tint : {"$00C0C0C0", "clSilver"}) {
    SCOPED_TRACE(tint);
    const RunResult r = Run({in, "--effect", std::string("Reduce Colors 4,") + tint, "-o", Path("out.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    const IEBitmap out = Read(Path("out.png"));
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) {
        const IETriple p = out.Pixel24(x, y);
        ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
      }
  }
}


// Every classic writable format: the photo goes out through velmora-batch
// and comes back through it unchanged (GIF keeps this photo's 48 colours;
// the bi-level wireless bitmap is compared by its own rule).
TEST_F(BatchTest, ConvertsToEachClassicFormatAndBack) {
  const std::string in = MakePhoto("in.png");
  const IEBitmap original = Read(in);
  for (const char* ext : {"tif", "gif", "pcx", "bmp", "ico", "tga", "dcx", "wbmp"}) {
    SCOPED_TRACE(ext);
    const std::string there = Path(std::string("there.") + ext), back = Path(std::string("back-") + ext + ".png");
    // Out to the format and back to PNG, both through velmora-batch.
    RunResult r = Run({in, "-o", there});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run({there, "-o", back});
    ASSERT_EQ(r.status, 0) << r.err;
    IEBitmap result = Read(back);
    ASSERT_EQ(result.Width(), original.Width());
    ASSERT_EQ(result.Height(), original.Height());
    // Whatever depth the round trip yields is brought to 24-bit RGB before comparing.
    ASSERT_TRUE(result.ConvertFormat(IEPixelFormat::ie24RGB));
    if (std::string(ext) == "wbmp") {
      IEBitmap bilevel;
      bilevel.Assign(original);
      // WBMP holds one bit per pixel, so ConvertFormat reduces the original to 1 bit for the
      // comparison.
      ASSERT_TRUE(bilevel.ConvertFormat(IEPixelFormat::ie1g));
      for (int y = 0; y < result.Height(); ++y)
        for (int x = 0; x < result.Width(); ++x) EXPECT_EQ(result.Pixel24(x, y).g != 0, bilevel.Bit(x, y));
      continue;
    }
    for (int y = 0; y < result.Height(); ++y)
      for (int x = 0; x < result.Width(); ++x) EXPECT_EQ(result.Pixel24(x, y), original.Pixel24(x, y));
  }
}

// --- --image: the "Image" menu's commands ---------------------------------------

TEST_F(BatchTest, ImageCommandsRunInOrderWithTheOperations) {
  const std::string in = MakePhoto("in.ppm");
  const IEBitmap original = Read(in);
  struct Case {
    std::vector<std::string> steps;
    // The source column for output column x is 7 - x when mirrored, the photo being 8 wide; rows
    // use 5 - y in the same way.
    int fromX(int x) const { return mirror ? 7 - x : x; }
    bool mirror, flip, negate;
  };
  // --image and --op interleave in the order given; Mirror plus Vertical without Negative checks
  // both flips together.
  const Case cases[] = {
      {{"--image", "Mirror", "--op", "Negative"}, true, false, true},
      {{"--op", "Negative", "--image", "Vertical"}, false, true, true},
      {{"--image", "Mirror", "--image", "Vertical"}, true, true, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {in};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    args.insert(args.end(), {"-o", Path("out.ppm")});
    RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const IEBitmap out = Read(Path("out.ppm"));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        IETriple want = original.Pixel24(c.fromX(x), c.flip ? 5 - y : y);
        // Negative takes each channel to 255 minus its value.
        if (c.negate) want = {uint8_t(255 - want.b), uint8_t(255 - want.g), uint8_t(255 - want.r)};
        ASSERT_EQ(out.Pixel24(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(BatchTest, ImageResizeRoundsAsTheDialogAndFollowsProportions) {
  // On 1000 x 600, -1,301 gives 301 × 1000 / 600 = 501.67, rounded to 502, and 500,-1 gives 300.
  // 10.5 and 7.5 give 10 and 8, and 301.5 gives 302, with halves going to the even side.
  const std::string in = MakePhoto("in.ppm", 1000, 600);
  struct Case {
    const char* image;
    int w, h;
  } const cases[] = {
      {"Resize -1,301", 502, 301},          {"Resize 500,-1", 500, 300},
      {"Resize 10.5,7.5", 10, 8},           {"Resize 301.5, 100, Mitchell", 302, 100},
      {"Resize 20,30,None - fast", 20, 30}, {"Resize 64,48,Bicubic - optimal", 64, 48},
  };
  for (const Case& c : cases) {
    RunResult r = Run({in, "--image", c.image, "-o", Path("out.ppm")});
    ASSERT_EQ(r.status, 0) << c.image << ": " << r.err;
    const IEBitmap out = Read(Path("out.ppm"));
    EXPECT_EQ(out.Width(), c.w) << c.image;
    EXPECT_EQ(out.Height(), c.h) << c.image;
  }
}

TEST_F(BatchTest, ImageEnhanceAndShadowChangeWhatTheyShould) {
  const std::string in = MakePhoto("in.ppm", 70, 50);
  const IEBitmap original = Read(in);
  // Each run overwrites out.ppm, and the result is read before the next run.
  auto run = [&](const char* image) {
    RunResult r = Run({in, "--image", image, "-o", Path("out.ppm")});
    EXPECT_EQ(r.status, 0) << image << ": " << r.err;
    return Read(Path("out.ppm"));
  };
  // Level 0 must leave the first row's 70 × 3 bytes as they were; level 5 must change row 10.
  const IEBitmap source = run("Auto Enhance 0");
  EXPECT_TRUE(std::equal(source.ScanLine(0), source.ScanLine(0) + 3 * 70, original.ScanLine(0)));
  const IEBitmap complex = run("Auto Enhance 5");
  EXPECT_EQ(complex.Width(), 70);
  EXPECT_FALSE(std::equal(complex.ScanLine(10), complex.ScanLine(10) + 3 * 70, original.ScanLine(10)));
  // Shadow must grow the picture in both directions.
  const IEBitmap shadow = run("Shadow");  // radius 1, offsets 1
  EXPECT_GT(shadow.Width(), 70);
  EXPECT_GT(shadow.Height(), 50);
}

TEST_F(BatchTest, BadImageArgumentsAreUsageErrorsNamingThem) {
  const std::string in = MakePhoto("in.ppm");
  const std::string out = Path("out.ppm");
  // The cases are wrong argument counts, non-numbers, both sizes -1, a size that rounds to 0, an
  // unknown filter, a size past the limit, extra commas, and Auto Enhance levels outside 0..5 or
  // not whole.
  const char* const cases[] = {"Rotate",        "Mirror 3",         "Resize 10",        "Resize a,5",
                               "Resize -1,-1",  "Resize 0.4,5",     "Resize 5,5,Lanczos", "Resize 70000,10",
                               "Resize 5,5,,",  "Auto Enhance 6",   "Auto Enhance",     "Auto Enhance 1.5"};
  for (const char* image : cases) {
    RunResult r = Run({in, "--image", image, "-o", out});
    EXPECT_EQ(r.status, 2) << image << ": " << r.err;
    // The message quotes the whole --image value in single quotes.
    EXPECT_NE(r.err.find(std::string("'") + image + "'"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
    EXPECT_FALSE(fs::exists(out)) << image;
  }
}

// With -1 the size depends on the photo, so only the photo can be refused.
TEST_F(BatchTest, AResizeBeyondTheLimitsFailsThatPhoto) {
  const std::string in = MakePhoto("in.ppm", 1000, 600);
  // 60000 rows at 1000:600 means 60000 × 1000 / 600 = 100000 columns, known only once the photo is
  // read. The failure is therefore exit 1, not a usage error.
  RunResult r = Run({in, "--image", "Resize -1,60000", "-o", Path("out.ppm")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot resize the photo to 100000 x 60000"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("out.ppm")));
}

// --- Signals ---------------------------------------------------------------

// Starts velmora-batch with its standard error on `errFd`; its pid.
pid_t Spawn(const std::vector<std::string>& args, int errFd) {
  // argv points into the strings of all, which outlive the spawn.
  std::vector<std::string> all{VELMORA_BATCH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  // File actions run in the child before it executes the program, in the order added. stderr
  // becomes a copy of errFd, so the caller may close errFd afterwards.
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn reports failure in its return value, and pid is reset so the caller sees -1.
  if (posix_spawn(&pid, VELMORA_BATCH, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Names starting with a dot, which is how the signal test looks for temporary files left in the
// output folder.
std::vector<std::string> HiddenFiles(const fs::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().front() == '.') hidden.push_back(e.path().filename().string());
  return hidden;
}

// `velmora-batch ... 2>&1 | head`: the reader goes away, the photos are
// still all written.
TEST_F(BatchTest, AClosedPipeDoesNotStopTheFolder) {
  const std::string a = MakePhoto("a.ppm"), b = MakePhoto("b.ppm"), c = MakePhoto("c.ppm");
  fs::create_directories(Path("out"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With the read end closed, writes to the pipe have no reader and fail with SIGPIPE or EPIPE.
  // Spawn adds no --quiet, so any message hits the broken pipe, yet the run must finish with
  // status 0 and all three outputs.
  close(fds[0]);  // nobody reads
  const pid_t pid = Spawn({a, b, c, "--format", "png", "-o", Path("out")}, fds[1]);
  // The child holds its own copy of the write end; closing the parent's copy leaves no reader and
  // no other writer.
  close(fds[1]);
  ASSERT_GT(pid, 0);
  const test::ChildOutcome outcome = test::WaitForChild(pid, 60);
  EXPECT_TRUE(outcome.Succeeded()) << outcome.Describe();
  for (const char* name : {"a.png", "b.png", "c.png"}) EXPECT_TRUE(fs::exists(Path("out/" + std::string(name)))) << name;
}

// Stopped while it writes a photo: it ends by that signal and leaves no
// temporary file in the output folder.
TEST_F(BatchTest, ATerminationSignalLeavesNoTemporaryFile) {
  // Twelve copies of a large, varied picture, so that writing them as PNG takes a while.
  IEBitmap big(3000, 2000, IEPixelFormat::ie24RGB);
  for (int y = 0; y < big.Height(); ++y)
    for (int x = 0; x < big.Width(); ++x)
      big.Pixel24(x, y) = IETriple{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(y * 3)};
  ASSERT_TRUE(WriteImage(Path("big.ppm"), big).ok);
  // Each signal gets a fresh out folder, so hidden files from one round cannot count for the next.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    fs::remove_all(Path("out"));
    fs::create_directories(Path("out"));
    std::vector<std::string> args;
    for (int i = 0; i < 12; ++i) {
      const std::string copy = Path("in" + std::to_string(i) + ".ppm");
      // The copies are made in the first round and reused by the next two.
      if (!fs::exists(copy)) fs::copy_file(Path("big.ppm"), copy);
      args.push_back(copy);
    }
    args.insert(args.end(), {"--format", "png", "--quiet", "-o", Path("out")});
    const int devNull = open("/dev/null", O_WRONLY);
    const pid_t pid = Spawn(args, devNull);
    close(devNull);
    ASSERT_GT(pid, 0);
    // The signal comes while a temporary file has a name, or else once a
    // first photo is written and the others are under way.
    const auto start = std::chrono::steady_clock::now();
    auto written = [this] {
      std::error_code ec;
      // The error_code overload is used so that an error reading the folder does not throw.
      return !fs::is_empty(Path("out"), ec);
    };
    // The test waits up to 20 seconds, in 1 ms steps, for a first file in out; the signal is sent
    // either way.
    while (!written() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, sig);
    const test::ChildOutcome outcome = test::WaitForChild(pid, 60);
    // The program must end by the very signal sent, not by an exit, and leave no dot-named file
    // behind.
    EXPECT_EQ(outcome.signal, sig) << outcome.Describe();
    EXPECT_EQ(HiddenFiles(Path("out")), std::vector<std::string>{});
  }
}

// Rows that differ between two pictures of the same size: [first, last].
std::pair<int, int> ChangedRows(const IEBitmap& a, const IEBitmap& b) {
  // The result stays {-1, -1} when the pictures are identical; the caller must pass pictures of
  // equal size.
  int first = -1, last = -1;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.Pixel24(x, y) == b.Pixel24(x, y))) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

TEST_F(BatchTest, CaptionIsWrittenInTheBoxAddNewCaptionMakesOrTheOneGiven) {
  const std::string in = MakePhoto("in.ppm", 200, 100);
  const IEBitmap original = Read(in);
  // Accented and Cyrillic text must render with nothing written on stderr.
  RunResult r = Run({in, "--caption", "Été 2026 — Привет", "-o", Path("plain.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  // The box (20, 70, 180, 80): the line is centred in it and cut at it.
  const auto rows = ChangedRows(original, Read(Path("plain.ppm")));
  // So every changed row lies within 70..79 of this 200 x 100 photo.
  EXPECT_GE(rows.first, 70);
  EXPECT_LE(rows.second, 79);

  r = Run({in, "--caption", "Top", "--caption-box", "10,5,190,40", "--caption-size", "12", "--caption-shadow",
           "--caption-shape", "Upper arc", "--caption-colour", "clWhite", "-o", Path("box.ppm")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The box 10,5-190,40 moves the text up, so no row from 60 down may change.
  const auto moved = ChangedRows(original, Read(Path("box.ppm")));
  EXPECT_GE(moved.first, 0);
  EXPECT_LT(moved.second, 60);
}

TEST_F(BatchTest, CaptionOptionsOutOfPlaceOrOutOfRangeAreUsageErrors) {
  const std::string in = MakePhoto("in.ppm");
  const std::string out = Path("out.ppm");
  // The cases are a caption option before --caption or without it, a size outside 8..800, an
  // unknown shape or alignment, a reversed or short box, a bad colour, and empty text.
  const struct {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{in, "--caption-size", "20", "--caption", "x", "-o", out}, "--caption TEXT first"},
      {{in, "--caption-shadow", "-o", out}, "--caption-shadow"},
      {{in, "--caption", "x", "--caption-size", "7", "-o", out}, "8..800"},
      {{in, "--caption", "x", "--caption-shape", "Spiral", "-o", out}, "Lower arc"},
      {{in, "--caption", "x", "--caption-align", "Middle", "-o", out}, "Justify"},
      {{in, "--caption", "x", "--caption-box", "5,5,2,9", "-o", out}, "X1 < X2"},
      {{in, "--caption", "x", "--caption-box", "1,2,3", "-o", out}, "X1,Y1,X2,Y2"},
      {{in, "--caption", "x", "--caption-colour", "nocolour", "-o", out}, "colour"},
      {{in, "--caption", "", "-o", out}, "empty"},
  };
  // Each case must exit 2 and leave out.ppm unwritten; this table does not check the line count.
  for (const auto& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.mentions << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.mentions;
  }
}

}  // namespace
