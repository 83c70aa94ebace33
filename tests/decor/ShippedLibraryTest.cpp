// The library Velmora ships (data/), checked against the rules the
// decoration modes rely on. A folder that is not in the tree yet is
// skipped; one that is must hold templates that keep every rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "decor/TemplateLibrary.h"
#include "document/files/ImageFile.h"

namespace velmora {
namespace {

// Builds the library once, from the VELMORA_SHIPPED_LIBRARY path, through a function-local static,
// so the folder is scanned a single time and every test below reads the same scanned lists.
const TemplateLibrary& Shipped() {
  static const TemplateLibrary library = [] {
    TemplateLibrary l(VELMORA_SHIPPED_LIBRARY);
    l.Scan();
    return l;
  }();
  return library;
}

// Whether a folder is present decides between skipping a test and holding its templates to the
// rules.
bool Ships(TemplateFolder folder) { return std::filesystem::is_directory(Shipped().FolderPath(folder)); }

// The macro expands to two statements, so it must stand alone in a test body and not under an
// unbraced if. An absent folder skips the test, while a present folder that lists nothing fails
// it.
#define SKIP_UNLESS_SHIPPED(folder)                                                            \
  if (!Ships(folder)) GTEST_SKIP() << TemplateFolderName(folder) << " is not in this tree yet"; \
  ASSERT_FALSE(Shipped().Templates(folder).empty()) << TemplateFolderName(folder) << " lists nothing"

// The photo window of a card or frame mask: its pixels darker than half
// (the mask's red channel becomes the template's alpha).
struct WindowStats {
  // The total is computed in long so that width times height cannot overflow int on a large mask.
  long window = 0, total = 0;
  bool centreInWindow = false;
};

// A pixel counts as window when its red value is below 128, so 127 is window and 128 is not.
WindowStats Window(const IEBitmap& mask) {
  WindowStats s;
  s.total = static_cast<long>(mask.Width()) * mask.Height();
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x) s.window += mask.Pixel24(x, y).r < 128;
  // The centre is taken with integer halves: a 40 x 30 mask is tested at (20, 15).
  s.centreInWindow = mask.Pixel24(mask.Width() / 2, mask.Height() / 2).r < 128;
  return s;
}

// Every template has its mask, of its size, and its window covers the
// centre (the photo is placed centred) without being empty or the whole.
void CheckWindows(TemplateFolder folder, const std::vector<std::string>& templates) {
  for (const std::string& path : templates) {
    MaskedTemplate t;
    const IOResult r = Shipped().LoadWithMask(folder, path, t);
    ASSERT_TRUE(r.ok) << r.message;
    const WindowStats s = Window(t.mask);
    // Together these three checks require a window that covers the centre and holds between 1 and
    // total − 1 pixels.
    EXPECT_TRUE(s.centreInWindow) << path;
    EXPECT_GT(s.window, 0) << path;
    EXPECT_LT(s.window, s.total) << path;
  }
}

// Cards cannot use SKIP_UNLESS_SHIPPED because its templates are listed per category. Every
// category must list at least one card, and every card is checked.
TEST(ShippedLibrary, CardsHaveMasksOfTheirSizeWithAWindowOverTheCentre) {
  if (!Ships(TemplateFolder::Cards)) GTEST_SKIP() << "Cards is not in this tree yet";
  const auto& lib = Shipped();
  ASSERT_FALSE(lib.Categories().empty());
  for (int n = 0; n < static_cast<int>(lib.Categories().size()); ++n) {
    EXPECT_FALSE(lib.CategoryTemplates(n).empty()) << lib.Categories()[n];
    CheckWindows(TemplateFolder::Cards, lib.CategoryTemplates(n));
  }
}

TEST(ShippedLibrary, FramesHaveMasksOfTheirSizeWithAWindowOverTheCentre) {
  SKIP_UNLESS_SHIPPED(TemplateFolder::TempFrames);
  CheckWindows(TemplateFolder::TempFrames, Shipped().Templates(TemplateFolder::TempFrames));
}

TEST(ShippedLibrary, CollageWindowsLieInsideTheirBackgrounds) {
  SKIP_UNLESS_SHIPPED(TemplateFolder::Custom);
  for (const std::string& path : Shipped().Templates(TemplateFolder::Custom)) {
    MaskedTemplate t;
    const IOResult r = Shipped().LoadWithMask(TemplateFolder::Custom, path, t);
    ASSERT_TRUE(r.ok) << r.message;
    // The settings file must exist, because a missing one would be read as the default window and
    // could pass unnoticed.
    ASSERT_TRUE(std::filesystem::is_regular_file(CollageSettingsPath(path))) << path;
    const CollageWindow w = Shipped().CollageSettings(path);
    EXPECT_GE(w.x0, 0) << path;
    EXPECT_GE(w.y0, 0) << path;
    // x1 and y1 act as the window's size, not a far corner. With x0 = 16 and x1 = 400, the
    // background must be at least 416 pixels wide.
    EXPECT_LE(w.x0 + w.x1, t.picture.Width()) << path;
    EXPECT_LE(w.y0 + w.y1, t.picture.Height()) << path;
  }
}

TEST(ShippedLibrary, PhotoMasksAreReadable) {
  SKIP_UNLESS_SHIPPED(TemplateFolder::Masks);
  for (const std::string& path : Shipped().Templates(TemplateFolder::Masks)) {
    IEBitmap b;
    const IOResult r = ReadImage(path, b);
    EXPECT_TRUE(r.ok) << r.message;
  }
}

TEST(ShippedLibrary, FrameTilesAreSquare) {
  SKIP_UNLESS_SHIPPED(TemplateFolder::SFrames);
  for (const std::string& path : Shipped().Templates(TemplateFolder::SFrames)) {
    IEBitmap b;
    const IOResult r = ReadImage(path, b);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(b.Width(), b.Height()) << path;
  }
}

TEST(ShippedLibrary, ClipsAreNeitherAllOpaqueNorAllClear) {
  SKIP_UNLESS_SHIPPED(TemplateFolder::Decor);
  for (const std::string& path : Shipped().Templates(TemplateFolder::Decor)) {
    IEBitmap b;
    const IOResult r = ReadImage(path, b);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(b.HasAlphaChannel()) << path << " has no alpha channel";
    bool clear = false, opaque = false;
    // Once both a clear and a solid pixel have been seen, the outer loop stops, though the current
    // row is still finished.
    for (int y = 0; y < b.Height() && !(clear && opaque); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const uint8_t a = b.Alpha(x, y);
        clear |= a == 0;
        opaque |= a == 255;
      }
    EXPECT_TRUE(clear) << path << " covers all of its picture";
    EXPECT_TRUE(opaque) << path << " has nothing solid";
  }
}

TEST(ShippedLibrary, TexturesAreReadable) {
  SKIP_UNLESS_SHIPPED(TemplateFolder::Textures);
  for (const std::string& path : Shipped().Templates(TemplateFolder::Textures)) {
    IEBitmap b;
    const IOResult r = ReadImage(path, b);
    EXPECT_TRUE(r.ok) << r.message;
  }
}

}  // namespace
}  // namespace velmora
