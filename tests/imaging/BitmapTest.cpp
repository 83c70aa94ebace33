// The pixel buffer: row layout, copies, alpha channel, size changes, fills,
// block copies and where the pixels are stored.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "Pictures.h"
#include "imaging/Color.h"
#include "imaging/IEBitmap.h"

namespace velmora {
namespace {

using F = IEPixelFormat;
using test::RGB;

// --- Row layout -------------------------------------------------------------

struct RowCase {
  // The expected number of bytes per row for a picture of this width and format.
  int width;
  F format;
  std::size_t rowLen;
};

// Lets gtest print a case as its width and format name in failure output.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.width << " x " << PixelFormatName(c.format); }

class RowLength : public testing::TestWithParam<RowCase> {};

TEST_P(RowLength, IsPaddedTo32BitsAndRowsAreBottomUp) {
  const RowCase c = GetParam();
  IEBitmap b(c.width, 3, c.format);
  // The instance and the static RowLenFor must agree on the padded length.
  EXPECT_EQ(b.RowLen(), c.rowLen);
  EXPECT_EQ(IEBitmap::RowLenFor(c.width, c.format), c.rowLen);
  // Row 0 (the top) is the last row in memory; rows follow each other
  // without gaps, the bottom row first.
  EXPECT_EQ(b.ScanLine(0) - b.ScanLine(1), static_cast<std::ptrdiff_t>(c.rowLen));
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(2), static_cast<std::ptrdiff_t>(c.rowLen));
  // With 3 rows, row 2 is the bottom one and therefore the start of the buffer.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.ScanLine(2)) % 32, 0u) << "memory is 32-byte aligned";
  EXPECT_EQ(b.StorageKind(), IELocation::ieMemory);
}

// Rows round up to a multiple of 4 bytes: 5 RGB pixels take 15 bytes, stored as 16; 33 one-bit
// pixels need 5 bytes, stored as 8; 3 RGB48 pixels take 18, stored as 20.
INSTANTIATE_TEST_SUITE_P(
    Formats, RowLength,
    testing::Values(RowCase{1, F::ie1g, 4}, RowCase{8, F::ie1g, 4}, RowCase{9, F::ie1g, 4}, RowCase{32, F::ie1g, 4},
                    RowCase{33, F::ie1g, 8}, RowCase{1, F::ie8g, 4}, RowCase{4, F::ie8g, 4}, RowCase{5, F::ie8g, 8},
                    RowCase{9, F::ie8g, 12}, RowCase{1, F::ie24RGB, 4}, RowCase{2, F::ie24RGB, 8},
                    RowCase{3, F::ie24RGB, 12}, RowCase{4, F::ie24RGB, 12}, RowCase{5, F::ie24RGB, 16},
                    RowCase{6, F::ie24RGB, 20}, RowCase{7, F::ie24RGB, 24}, RowCase{8, F::ie24RGB, 24},
                    RowCase{9, F::ie24RGB, 28}, RowCase{3, F::ie16g, 8}, RowCase{3, F::ieRGB48, 20}));

TEST(Bitmap, AllocateWithAZeroSideLeavesAnEmptyBitmapWithoutAlpha) {
  IEBitmap b(4, 4, F::ie24RGB);
  b.SetAlpha(0, 0, 10);
  // A zero width or height empties the bitmap completely and still returns true, and the alpha
  // channel set up before is dropped.
  EXPECT_TRUE(b.Allocate(0, 7, F::ie24RGB));
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_TRUE(b.Allocate(5, 0, F::ie8g));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
}

TEST(Bitmap, LargeAllocationsComeZeroFilled) {
  IEBitmap b(1024, 1024, F::ie24RGB);  // 3 MB: whole pages from the system
  // Pixels are sampled at the first, middle and last rows and columns of the buffer.
  for (int y : {0, 511, 1023})
    for (int x : {0, 700, 1023}) EXPECT_EQ(b.Pixel24(x, y), RGB(0, 0, 0));
}

// --- Copies and the alpha channel ------------------------------------------------

TEST(Bitmap, AssignCopiesEverythingAndDropsAnAlphaTheSourceLacks) {
  IEBitmap src = test::Random(5, 3, F::ie24RGB);
  src.SetAlpha(1, 2, 77);
  IEBitmap dst(2, 2, F::ie8g);
  // The destination's own 2 x 2 grey content gives way to the source's size, format, pixels and
  // alpha. Only the pixel given alpha 77 is below 255, so the opaque flag is false.
  dst.Assign(src);
  EXPECT_TRUE(test::SamePixels(dst, src));
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(dst.Alpha(1, 2), 77);
  EXPECT_EQ(dst.Alpha(0, 0), 255);
  EXPECT_FALSE(dst.AlphaAllOpaque());

  IEBitmap plain = test::Random(3, 3, F::ie24RGB, 2);
  // Assigning a source without alpha removes the destination's alpha channel and sets the opaque
  // flag again.
  dst.Assign(plain);
  EXPECT_TRUE(test::SamePixels(dst, plain));
  EXPECT_FALSE(dst.HasAlphaChannel());
  EXPECT_TRUE(dst.AlphaAllOpaque());
}

TEST(Bitmap, AssignCopiesThePalette) {
  IEBitmap src(3, 2, F::ie8p);
  src.Palette()[7] = RGB(1, 2, 3);
  IEBitmap dst;
  // A palette picture's colour table comes along too, checked here at index 7.
  dst.Assign(src);
  ASSERT_NE(dst.Palette(), nullptr);
  EXPECT_EQ(dst.Palette()[7], RGB(1, 2, 3));
}

TEST(Bitmap, AssignOverAPictureOfTheSameShapeReplacesEverything) {
  // The rows are kept and written over: nothing of the old picture stays.
  IEBitmap src(3, 2, F::ie8p), dst(3, 2, F::ie8p);
  src.Palette()[7] = RGB(1, 2, 3);
  src.ScanLine(1)[2] = 7;
  dst.Palette()[7] = RGB(9, 9, 9);
  dst.ScanLine(1)[2] = 200;
  dst.Assign(src);
  EXPECT_EQ(dst.Palette()[7], RGB(1, 2, 3));
  EXPECT_EQ(dst.ScanLine(1)[2], 7);

  IEBitmap photo = test::Random(6, 5, F::ie24RGB, 3), copy = test::Random(6, 5, F::ie24RGB, 4);
  photo.SetAlpha(2, 3, 40);
  copy.SetAlpha(2, 3, 90);
  const uint8_t* rows = copy.ScanLine(0);
  copy.Assign(photo);
  // The same row pointer shows that the storage was reused because the shape matched, while
  // pixels, alpha and the opaque flag all follow the source.
  EXPECT_EQ(copy.ScanLine(0), rows);
  EXPECT_TRUE(test::SamePixels(copy, photo));
  EXPECT_EQ(copy.Alpha(2, 3), 40);
  EXPECT_EQ(copy.AlphaAllOpaque(), photo.AlphaAllOpaque());
}

TEST(Bitmap, AssignImageKeepsItsOwnAlphaAndClearsTheOpaqueFlag) {
  IEBitmap src = test::Random(4, 4, F::ie24RGB);
  src.SetAlpha(0, 0, 9);
  IEBitmap dst = test::Random(4, 4, F::ie24RGB, 5);
  dst.AlphaChannel();  // all 255, known opaque
  ASSERT_TRUE(dst.AlphaAllOpaque());
  // AssignImage takes only the pixels: the destination's all-255 alpha stays, yet the opaque flag
  // is cleared anyway.
  dst.AssignImage(src);
  EXPECT_TRUE(test::SamePixels(dst, src));
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(dst.Alpha(0, 0), 255) << "the source's alpha is not copied";
  EXPECT_FALSE(dst.AlphaAllOpaque());

  IEBitmap none = test::Random(4, 4, F::ie24RGB, 6);
  IEBitmap withAlpha = test::Random(4, 4, F::ie24RGB, 7);
  withAlpha.SetAlpha(3, 3, 1);
  // A source without alpha leaves the destination's alpha in place, including the value 1 at (3,
  // 3).
  withAlpha.AssignImage(none);
  ASSERT_TRUE(withAlpha.HasAlphaChannel()) << "an alpha channel is not removed either";
  EXPECT_EQ(withAlpha.Alpha(3, 3), 1);
}

TEST(Bitmap, AlphaChannelIsCreatedOpaqueAndSetAlphaClearsTheFlag) {
  IEBitmap b(3, 2, F::ie24RGB);
  EXPECT_FALSE(b.HasAlphaChannel());
  // AlphaChannel creates the plane on first use as an 8-bit grey bitmap of the same size, filled
  // with 255.
  IEBitmap& a = b.AlphaChannel();
  EXPECT_EQ(a.PixelFormat(), F::ie8g);
  EXPECT_EQ(a.Width(), 3);
  EXPECT_EQ(a.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(a.ScanLine(y)[x], 255);
  EXPECT_FALSE(a.HasAlphaChannel());
  EXPECT_TRUE(b.AlphaAllOpaque());
  // Writing 255 keeps the opaque flag; any lower value clears it.
  b.SetAlpha(2, 1, 255);
  EXPECT_TRUE(b.AlphaAllOpaque());
  b.SetAlpha(2, 1, 254);
  EXPECT_FALSE(b.AlphaAllOpaque());
  EXPECT_EQ(b.Alpha(2, 1), 254);
}

struct MergeCase {
  // The grey level and alpha for pixel (1, 0), the colour to compose over, and the level expected
  // after merging.
  uint8_t value, alpha;
  Color background;
  uint8_t expected;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << int(c.value) << " at alpha " << int(c.alpha) << " over " << FormatColorIdent(c.background);
}

class RemoveAlphaMerge : public testing::TestWithParam<MergeCase> {};

// c = background + floor((c - background) * alpha * 1024 / 2^18).
TEST_P(RemoveAlphaMerge, ComposesOverTheColour) {
  const MergeCase c = GetParam();
  IEBitmap b = test::Solid(2, 2, RGB(c.value, c.value, c.value));
  // Only pixel (1, 0) gets the case's alpha; the other three stay at 255.
  b.SetAlpha(1, 0, c.alpha);
  b.RemoveAlphaChannel(true, c.background);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.Pixel24(1, 0), RGB(c.expected, c.expected, c.expected));
}

// More worked cases: 200 at alpha 128 over black is floor(200 x 128 / 256) = 100, and 201 gives
// floor(100.5) = 100 as well; 255 at alpha 64 gives 63.75, floored to 63.
INSTANTIATE_TEST_SUITE_P(
    Pixels, RemoveAlphaMerge,
    testing::Values(
        // Black at alpha 128 over white: 255 + floor(-255 * 128 / 256)
        // = 255 - 128 (the shift floors -127.5).
        MergeCase{0, 128, clWhite, 127}, MergeCase{0, 0, clWhite, 255}, MergeCase{200, 128, clBlack, 100},
        MergeCase{201, 128, clBlack, 100}, MergeCase{77, 0, clBlack, 0}, MergeCase{255, 64, clBlack, 63},
        // Even an opaque pixel moves only 255/256 of the way: a level above
        // the colour is lost, one below is kept.
        MergeCase{0, 255, clWhite, 0}, MergeCase{200, 255, clBlack, 199}));

TEST(Bitmap, RemoveAlphaWithoutMergeKeepsThePixels) {
  IEBitmap b = test::Random(3, 3, F::ie24RGB);
  const IEBitmap before = b;
  b.SetAlpha(1, 1, 0);
  // Without merging, the alpha plane is dropped and every pixel keeps its colour, even the one
  // that was fully transparent.
  b.RemoveAlphaChannel(false, clWhite);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_TRUE(b.AlphaAllOpaque());
  EXPECT_TRUE(test::SamePixels(b, before));
}

// --- Size changes ---------------------------------------------------------------

// The old content of a 4 x 2 grey picture (value 10 + x + 10 y) sits inside
// the new size according to the alignment; new pixels get the fill value.
struct ResizeCase {
  int w, h, halign, valign;
  // An halign or valign of 0, 1 or 2 puts the old content at the start, the centre or the end of
  // the new size, as the offsets in the cases show.
  int offsetX, offsetY;  // where old (0, 0) lands (negative: cut)
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
  *os << c.w << " x " << c.h << " aligned " << c.halign << "," << c.valign;
}

class Resize : public testing::TestWithParam<ResizeCase> {};

TEST_P(Resize, KeepsTheContentAlignedAndFillsTheRest) {
  const ResizeCase c = GetParam();
  IEBitmap b(4, 2, F::ie8g);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(10 + x + 10 * y);
  // Old pixel (3, 1) gets alpha 100, so the check can see the alpha move with the pixels; the rest
  // of the created plane is 255.
  b.AlphaChannel().ScanLine(1)[3] = 100;  // alpha follows the pixels
  // The value 200 fills the new pixels and 50 fills their alpha.
  b.Resize(c.w, c.h, 200, 50, c.halign, c.valign);
  ASSERT_EQ(b.Width(), c.w);
  ASSERT_EQ(b.Height(), c.h);
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_FALSE(b.AlphaAllOpaque());
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      // Maps the new position back to the old picture: inside the 4 x 2 area the old value is
      // expected, elsewhere the fill.
      const int ox = x - c.offsetX, oy = y - c.offsetY;
      const bool old = ox >= 0 && ox < 4 && oy >= 0 && oy < 2;
      EXPECT_EQ(b.ScanLine(y)[x], old ? 10 + ox + 10 * oy : 200) << x << "," << y;
      EXPECT_EQ(b.Alpha(x, y), old ? (ox == 3 && oy == 1 ? 100 : 255) : 50) << x << "," << y;
    }
}

// Centred growth from 4 to 6 leaves one new column on each side (offset 1), and centred shrinking
// to 2 cuts one on each side (offset -1). With valign 2, shrinking from 2 rows to 1 keeps the
// bottom row (offset -1).
INSTANTIATE_TEST_SUITE_P(Alignments, Resize,
                         testing::Values(
                             // Growing to 6 x 4.
                             ResizeCase{6, 4, 0, 0, 0, 0}, ResizeCase{6, 4, 1, 1, 1, 1}, ResizeCase{6, 4, 2, 2, 2, 2},
                             ResizeCase{6, 4, 2, 0, 2, 0}, ResizeCase{6, 4, 0, 2, 0, 2},
                             // Shrinking to 2 x 1 (the horizontal cut even on both sides when centred).
                             ResizeCase{2, 1, 0, 0, 0, 0}, ResizeCase{2, 1, 1, 0, -1, 0}, ResizeCase{2, 1, 2, 2, -2, -1},
                             // Growing one way, shrinking the other.
                             ResizeCase{2, 4, 2, 1, -2, 1}, ResizeCase{8, 1, 1, 2, 2, -1}));

TEST(Bitmap, SetWidthAndHeightKeepTheTopLeft) {
  IEBitmap b = test::Random(5, 4, F::ie24RGB);
  const IEBitmap before = b;
  b.SetWidth(3);
  b.SetHeight(6);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 6);
  // Only the old rows are compared; what the two new rows hold is not checked here.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Pixel24(x, y), before.Pixel24(x, y));
}

// --- Fills and block copies --------------------------------------------------------

TEST(Bitmap, FillRectIsInclusiveAndClipped) {
  IEBitmap b = test::Solid(4, 4, RGB(1, 1, 1));
  // The corners are inclusive and clipped: x -5..1 and y 1..100 become columns 0..1 and rows 1..3
  // of the 4 x 4 picture.
  b.FillRect(-5, 1, 1, 100, 0x000080FF);  // red 255, green 128, blue 0
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(b.Pixel24(x, y), (x <= 1 && y >= 1) ? RGB(255, 128, 0) : RGB(1, 1, 1)) << x << "," << y;
  b.FillRect(10, 10, 20, 20, 0);  // entirely outside: nothing
  b.FillRect(3, 3, 2, 2, 0);      // reversed: nothing
  EXPECT_EQ(b.Pixel24(3, 3), RGB(1, 1, 1));
}

TEST(Bitmap, FillRectResolvesSystemColoursAndTruncatesValues) {
  IEBitmap rgb(2, 2, F::ie24RGB);
  // clBtnFace is stored as a negative int32, passed here as a double, and comes out as system
  // colour 15.
  rgb.Fill(static_cast<double>(static_cast<int32_t>(clBtnFace)));  // a negative number, as colours are stored
  EXPECT_EQ(rgb.Pixel24(1, 1), ColorToTriple(SystemColor(15)));

  IEBitmap grey(3, 1, F::ie8g);
  // A fractional fill value is truncated, so 7.9 writes 7.
  grey.Fill(7.9);
  EXPECT_EQ(grey.ScanLine(0)[2], 7);

  IEBitmap bits(10, 2, F::ie1g);
  bits.Fill(0);
  // On a 1-bit picture the fill covers x 2..8 of row 0, inclusive, and leaves row 1 at 0.
  bits.FillRect(2, 0, 8, 0, 1);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(bits.Bit(x, 0), x >= 2 && x <= 8) << x;
  for (int x = 0; x < 10; ++x) EXPECT_FALSE(bits.Bit(x, 1)) << x;
}

TEST(Bitmap, CopyRectToClipsToBothBitmaps) {
  IEBitmap src(4, 4, F::ie8g);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.ScanLine(y)[x] = static_cast<uint8_t>(10 * y + x);
  IEBitmap dst(3, 3, F::ie8g);
  dst.Fill(99);
  // From (-1, 1), 4 x 4 to (1, 0): the column left of the source and what
  // falls past the destination are dropped.
  src.CopyRectTo(dst, -1, 1, 1, 0, 4, 4);
  // Destination column 2 gets source column 0, rows 1..3, that is 10, 20 and 30; column 1 would
  // need source column -1, so it keeps 99.
  const uint8_t expected[3][3] = {{99, 99, 10}, {99, 99, 20}, {99, 99, 30}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(dst.ScanLine(y)[x], expected[y][x]) << x << "," << y;

  dst.Fill(99);
  src.CopyRectTo(dst, 2, 2, -1, -1, 3, 3);  // destination origin outside: source shifts too
  // The shifted source origin is (3, 3), so only destination (0, 0) gets a pixel, 33; the rest
  // would read past the source's right and bottom edges.
  EXPECT_EQ(dst.ScanLine(0)[0], 33);
  EXPECT_EQ(dst.ScanLine(0)[1], 99);
  EXPECT_EQ(dst.ScanLine(1)[0], 99);
}

TEST(Bitmap, CopyRectToFromBitsToRGBWritesBlackOrWhite) {
  IEBitmap bits(11, 2, F::ie1g);
  bits.Fill(0);
  bits.SetBit(9, 1, true);
  bits.SetBit(0, 0, true);
  IEBitmap rgb = test::Solid(4, 2, RGB(5, 6, 7));
  // Bits x 8..10 of rows 0 and 1 land at x 1..3. Bit (8, 0) is 0 and gives black, bit (9, 1) is 1
  // and gives white, and bit (10, 1) is 0 again; x 0 keeps its colour.
  bits.CopyRectTo(rgb, 8, 0, 1, 0, 3, 2);
  EXPECT_EQ(rgb.Pixel24(0, 0), RGB(5, 6, 7));
  EXPECT_EQ(rgb.Pixel24(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(rgb.Pixel24(2, 1), RGB(255, 255, 255));
  EXPECT_EQ(rgb.Pixel24(3, 1), RGB(0, 0, 0));
}

TEST(Bitmap, CopyRectToBetweenBitPicturesAndNotBetweenOtherFormats) {
  IEBitmap a(20, 1, F::ie1g), b(20, 1, F::ie1g);
  a.Fill(1);
  b.Fill(0);
  // Nine bits from x 3 land at x 6..14 of the all-zero destination.
  a.CopyRectTo(b, 3, 0, 6, 0, 9, 1);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(b.Bit(x, 0), x >= 6 && x < 15) << x;

  IEBitmap grey(2, 2, F::ie8g);
  grey.Fill(40);
  IEBitmap rgb = test::Solid(2, 2, RGB(1, 2, 3));
  // A grey-to-RGB copy is expected to leave the RGB destination unchanged.
  grey.CopyRectTo(rgb, 0, 0, 0, 0, 2, 2);
  EXPECT_EQ(rgb.Pixel24(0, 0), RGB(1, 2, 3));
}

// --- Where the pixels are -------------------------------------------------------------

// Restores the memory limit whatever a test does.
class MemoryLimitGuard {
 public:
  // Saves the current limit on construction and puts it back in the destructor, so even the early
  // return of a failed assertion restores it.
  explicit MemoryLimitGuard(std::size_t limit) : saved_(IEBitmap::MemoryLimit()) { IEBitmap::SetMemoryLimit(limit); }
  ~MemoryLimitGuard() { IEBitmap::SetMemoryLimit(saved_); }

 private:
  std::size_t saved_;
};

TEST(BitmapStorage, PicturesFromTheMemoryLimitUpGoToATemporaryFile) {
  // The limit is 120 bytes: 4 x 9 takes 9 x 12 = 108 bytes and stays in memory, while 4 x 10 takes
  // exactly 120 and goes to a file.
  MemoryLimitGuard guard(12 * 10);  // row length 12 bytes for 4 pixels
  IEBitmap below(4, 9, F::ie24RGB);
  EXPECT_EQ(below.StorageKind(), IELocation::ieMemory);
  IEBitmap at(4, 10, F::ie24RGB);
  EXPECT_EQ(at.StorageKind(), IELocation::ieFile);

  IEBitmap big = test::Random(300, 200, F::ie24RGB, 3);
  ASSERT_EQ(big.StorageKind(), IELocation::ieFile);
  EXPECT_EQ(big.ScanLine(0) - big.ScanLine(1), static_cast<std::ptrdiff_t>(big.RowLen())) << "bottom-up there too";
  IEBitmap copy(big);  // copies land in files as well
  EXPECT_EQ(copy.StorageKind(), IELocation::ieFile);
  EXPECT_TRUE(test::SamePixels(copy, big));
  big.Pixel24(299, 199) = RGB(1, 2, 3);
  EXPECT_EQ(big.Pixel24(299, 199), RGB(1, 2, 3));

  // Moving between memory and file keeps the pixels, including the one just written.
  big.SetLocation(IELocation::ieMemory);
  EXPECT_EQ(big.StorageKind(), IELocation::ieMemory);
  EXPECT_EQ(big.Pixel24(299, 199), RGB(1, 2, 3));
  EXPECT_EQ(big.Pixel24(0, 0), copy.Pixel24(0, 0));
  big.SetLocation(IELocation::ieFile);
  EXPECT_EQ(big.StorageKind(), IELocation::ieFile);
  EXPECT_EQ(big.Pixel24(299, 199), RGB(1, 2, 3));
}

TEST(BitmapStorage, OperationsWorkOnFilePictures) {
  // With a 1024 byte limit a 64 x 48 picture goes to a file, and Negative inside the selected
  // rectangle, its undo copy and Undo must all work there.
  MemoryLimitGuard guard(1024);
  IEBitmap pic = test::Random(64, 48, F::ie24RGB, 4);
  ASSERT_EQ(pic.StorageKind(), IELocation::ieFile);
  const IEBitmap before = pic;
  IEMask sel(64, 48, 1);
  sel.SelectRect(10, 10, 40, 30);
  BitmapTarget target(pic, &sel);
  ImageProc proc(target);
  proc.Negative();
  // Inside the selection the red channel is inverted; outside it, at (5, 5), nothing changes.
  EXPECT_EQ(pic.Pixel24(20, 20).r, 255 - before.Pixel24(20, 20).r);
  EXPECT_EQ(pic.Pixel24(5, 5), before.Pixel24(5, 5));
  ASSERT_EQ(proc.UndoList().size(), 1u);
  EXPECT_EQ(proc.UndoList().back().bitmap.StorageKind(), IELocation::ieFile);
  proc.Undo();
  EXPECT_TRUE(test::SamePixels(pic, before));
}

struct StandardBitmapCase {
  // A pixel format and the exact message that SetLocation must throw for it.
  F format;
  const char* message;
};

void PrintTo(const StandardBitmapCase& c, std::ostream* os) { *os << PixelFormatName(c.format); }

class StandardBitmapFormats : public testing::TestWithParam<StandardBitmapCase> {};

TEST_P(StandardBitmapFormats, AreRefusedWithTheirMessage) {
  IEBitmap b(2, 2, GetParam().format);
  // FAIL() inside the try is reached only when SetLocation returns normally.
  try {
    b.SetLocation(IELocation::ieTBitmap);
    FAIL() << "no exception";
  } catch (const IEBitmapError& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
  // After the refusal the bitmap keeps its format and size.
  EXPECT_EQ(b.PixelFormat(), GetParam().format);
  EXPECT_EQ(b.Width(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StandardBitmapFormats,
    testing::Values(StandardBitmapCase{F::ie32f, "ie32f pixel format not allowed when Location=ieTBitmap"},
                    StandardBitmapCase{F::ieCMYK, "ieCMYK pixel format not allowed when Location=ieTBitmap"},
                    StandardBitmapCase{F::ieRGB48, "ieRGB48 pixel format not allowed when Location=ieTBitmap"},
                    StandardBitmapCase{F::ieCIELab, "ieCIELab pixel format not allowed when Location=ieTBitmap"}));

// --- Selection mask -------------------------------------------------------------------

TEST(Mask, BoundingBoxFollowsTheSelectedPixels) {
  for (int depth : {1, 8}) {
    IEMask m(20, 10, depth);
    EXPECT_TRUE(m.IsEmpty());
    m.SetPixel(3, 7, 1);
    m.SetPixel(15, 2, depth == 8 ? 40 : 1);
    // SyncBox brings the box up to date after SetPixel; the expected box is the smallest one
    // holding both set points.
    m.SyncBox();
    EXPECT_EQ(m.X1, 3);
    EXPECT_EQ(m.Y1, 2);
    EXPECT_EQ(m.X2, 15);
    EXPECT_EQ(m.Y2, 7);
    EXPECT_FALSE(m.Full());
    EXPECT_EQ(m.ScanLine(0) - m.ScanLine(1), static_cast<std::ptrdiff_t>(m.RowLen())) << "bottom-up";
    // A rectangle past every edge is clipped to the last column 19 and row 9, and then covers the
    // whole mask.
    m.SelectRect(-3, -3, 30, 30);
    EXPECT_TRUE(m.Full());
    EXPECT_EQ(m.X2, 19);
    EXPECT_EQ(m.Y2, 9);
    m.Clear();
    EXPECT_TRUE(m.IsEmpty());
  }
}

}  // namespace
}  // namespace velmora
