// Scanning the template folders: which files each folder lists and in
// what order, which subfolders of Cards are categories, the companion
// masks and settings files, and where the library is found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decor/DecorTestUtil.h"
#include "decor/TemplateLibrary.h"

namespace velmora {
namespace {

using test::LibraryTest;
using Names = std::vector<std::string>;

Names FileNames(const std::vector<std::string>& paths) {
  Names names;
  for (const std::string& p : paths) names.push_back(std::filesystem::path(p).filename().string());
  return names;
}

// One folder holding a bit of everything a listing must sort out.
class ListingTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    for (const char* name : {"b.jpg", "A.JPG", "c.Jpg", "e.png", "f.jpeg"}) WritePicture(name);
    WritePicture(".hidden.jpg");
    WriteJpegAs("b.jpg.jpeg", 8, 6);  // a mask beside its template
    WriteText("notes.txt", "not a picture");
    WriteText("Thumbs.db", "");
    MakeDir("sub.jpg");  // a folder whose name matches
  }
};

TEST_F(ListingTest, PatternsTakeFilesOnlyWithoutRegardToCaseSortedByName) {
  const struct {
    const char* pattern;
    Names expected;
  } cases[] = {
      // Masks end in ".jpeg" and never match "*.jpg".
      {"*.jpg", {"A.JPG", "b.jpg", "c.Jpg"}},
      {"*.JPG", {"A.JPG", "b.jpg", "c.Jpg"}},
      // "*.*" takes readable pictures only: no text, no database.
      {"*.*", {"A.JPG", "b.jpg", "b.jpg.jpeg", "c.Jpg", "e.png", "f.jpeg"}},
      {"*.bmp", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileNames(ListTemplateFiles(dir_, c.pattern)), c.expected) << c.pattern;
}

TEST_F(ListingTest, ListsFullPathsAndNothingForAMissingFolder) {
  EXPECT_EQ(ListTemplateFiles(dir_, "*.png"), Names{Path("e.png")});
  EXPECT_TRUE(ListTemplateFiles(Path("absent"), "*.*").empty());
  EXPECT_TRUE(ListTemplateFiles(Path("e.png"), "*.*").empty());  // a file, not a folder
}

TEST_F(LibraryTest, CardCategoriesNeedThreeCharactersNoExtensionAndAFolder) {
  const struct {
    Names folders;
    Names files;
    Names categories;
    int defaultCategory;
  } cases[] = {
      // Two characters get no page, three do; Cyrillic names count
      // characters, not bytes ("Ба" is four bytes).
      {{"Ab", "Abc", "Ба", "Бал"}, {}, {"Abc", "Бал"}, 0},
      // Names with an extension, hidden folders and plain files are not
      // categories; the order ignores case.
      {{"old.cards", ".cache", "love", "Birthday"}, {"Readme"}, {"Birthday", "love"}, 0},
      // The all-purpose category opens first wherever it sorts...
      {{"Baby", "Универсальные", "Wedding"}, {}, {"Baby", "Wedding", "Универсальные"}, 2},
      // ...but only under its exact name.
      {{"Baby", "универсальные"}, {}, {"Baby", "универсальные"}, 0},
      {{}, {}, {}, -1},
  };
  int run = 0;
  for (const auto& c : cases) {
    const std::string lib = MakeDir("lib" + std::to_string(run++));
    std::filesystem::create_directories(lib + "/Cards");
    for (const std::string& f : c.folders) std::filesystem::create_directories(lib + "/Cards/" + f);
    for (const std::string& f : c.files) std::ofstream(lib + "/Cards/" + f) << "x";
    TemplateLibrary library(lib);
    library.Scan();
    EXPECT_EQ(library.Categories(), c.categories) << run;
    EXPECT_EQ(library.DefaultCategory(), c.defaultCategory) << run;
  }
}

TEST_F(LibraryTest, CompanionFilesNeverAppearAsTemplates) {
  WritePicture("Cards/Birthday/1.jpg");
  WriteJpegAs("Cards/Birthday/1.jpg.jpeg", 8, 6);
  MakeDir("Cards/Empty");
  WritePicture("TempFrames/1.jpg");
  WriteJpegAs("TempFrames/1.jpg.jpeg", 8, 6);
  WritePicture("Custom/1.jpg");
  WritePicture("Custom/InMask/1.jpg");
  WriteText("Custom/1.INI", "[Frame]\nx0=1\n");
  WritePicture("Masks/heart.png");
  WriteText("Masks/readme.txt", "masks: white keeps the photo");
  WritePicture("SFrames/gold.bmp");
  WritePicture("SFrames/gold.png");

  TemplateLibrary library(dir_);
  library.Scan();
  ASSERT_EQ(library.Categories(), (Names{"Birthday", "Empty"}));
  EXPECT_EQ(FileNames(library.CategoryTemplates(0)), Names{"1.jpg"});
  EXPECT_TRUE(library.CategoryTemplates(1).empty());
  EXPECT_TRUE(library.CategoryTemplates(2).empty());
  EXPECT_EQ(FileNames(library.Templates(TemplateFolder::TempFrames)), Names{"1.jpg"});
  EXPECT_EQ(FileNames(library.Templates(TemplateFolder::Custom)), Names{"1.jpg"});
  EXPECT_EQ(FileNames(library.Templates(TemplateFolder::Masks)), Names{"heart.png"});
  EXPECT_EQ(FileNames(library.Templates(TemplateFolder::SFrames)), Names{"gold.bmp"});
  EXPECT_TRUE(library.Templates(TemplateFolder::Decor).empty());  // no folder
}

TEST(TemplatePaths, MasksAndSettingsFollowTheTemplatesName) {
  TemplateLibrary library("/opt/v");
  EXPECT_EQ(library.MaskPath(TemplateFolder::Cards, "/opt/v/Cards/Love/3.jpg"), "/opt/v/Cards/Love/3.jpg.jpeg");
  EXPECT_EQ(library.MaskPath(TemplateFolder::TempFrames, "/opt/v/TempFrames/3.JPG"), "/opt/v/TempFrames/3.JPG.jpeg");
  EXPECT_EQ(library.MaskPath(TemplateFolder::Custom, "/opt/v/Custom/3.jpg"), "/opt/v/Custom/InMask/3.jpg");
  EXPECT_EQ(library.MaskPath(TemplateFolder::Decor, "/opt/v/Decor/3.png"), "");
  // Only the file name's extension is replaced, not a dot in a folder.
  EXPECT_EQ(CollageSettingsPath("/opt/v.1/Custom/3.jpg"), "/opt/v.1/Custom/3.INI");
  EXPECT_EQ(CollageSettingsPath("/opt/v.1/Custom/3"), "/opt/v.1/Custom/3.INI");
}

TEST_F(LibraryTest, CollageWindowReadsDecimalAndHexAnd55ForAnythingElse) {
  const struct {
    const char* ini;
    CollageWindow expected;
  } cases[] = {
      {"[Frame]\r\nx0=0x10\r\n", {16, 55, 55, 55}},
      {"", {55, 55, 55, 55}},
      {"[Frame]\nx0=$1F\ny0=12\nx1=abc\ny1=\n", {31, 12, 55, 55}},
      {"[frame]\nX0 = 0X1a \nY0=-3\nx1=400\ny1=300\n", {26, -3, 400, 300}},
      {"[Other]\nx0=5\n", {55, 55, 55, 55}},
      // Not integers: a unit, a fraction, a bare prefix, beyond int.
      {"[Frame]\nx0=12px\ny0=1.5\nx1=0x\ny1=99999999999\n", {55, 55, 55, 55}},
      // A window of no size holds no photo.
      {"[Frame]\nx1=0\ny1=-20\n", {55, 55, 55, 55}},
  };
  for (const auto& c : cases) {
    WriteText("Custom/1.INI", c.ini);
    const CollageWindow w = ReadCollageWindow(Path("Custom/1.INI"));
    EXPECT_EQ(w, c.expected) << c.ini << " -> " << w.x0 << "," << w.y0 << "," << w.x1 << "," << w.y1;
  }
  EXPECT_EQ(ReadCollageWindow(Path("Custom/missing.INI")), CollageWindow{});
  TemplateLibrary library(dir_);
  WriteText("Custom/7.INI", "[Frame]\nx0=0x10\n");
  EXPECT_EQ(library.CollageSettings(Path("Custom/7.jpg")).x0, 16);
}

TEST_F(LibraryTest, AMaskOfAnotherSizeIsRefusedWhenUsed) {
  const std::string card = WritePicture("Cards/Love/1.jpg", 40, 30);
  TemplateLibrary library(dir_);
  MaskedTemplate t;

  WriteJpegAs("Cards/Love/1.jpg.jpeg", 40, 30);
  const IOResult ok = library.LoadWithMask(TemplateFolder::Cards, card, t);
  ASSERT_TRUE(ok.ok) << ok.message;
  EXPECT_EQ(t.mask.Width(), 40);
  EXPECT_EQ(t.mask.Height(), 30);

  // Smaller and larger masks: refused with both sizes named; what was
  // loaded before stays.
  for (const auto& [w, h] : {std::pair{20, 15}, std::pair{40, 31}}) {
    WriteJpegAs("Cards/Love/1.jpg.jpeg", w, h);
    const IOResult r = library.LoadWithMask(TemplateFolder::Cards, card, t);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(std::to_string(w) + " x " + std::to_string(h)), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("40 x 30"), std::string::npos) << r.message;
    EXPECT_EQ(t.mask.Width(), 40);
  }

  // The mask is a JPEG whatever its name: a PNG under the mask's name is
  // not read as one. A missing mask fails too.
  WritePicture("mask.png", 40, 30);
  std::filesystem::rename(Path("mask.png"), Path("Cards/Love/1.jpg.jpeg"));
  EXPECT_FALSE(library.LoadWithMask(TemplateFolder::Cards, card, t).ok);
  std::filesystem::remove(Path("Cards/Love/1.jpg.jpeg"));
  const IOResult missing = library.LoadWithMask(TemplateFolder::Cards, card, t);
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.message.find("1.jpg.jpeg"), std::string::npos) << missing.message;
  EXPECT_FALSE(library.LoadWithMask(TemplateFolder::Decor, card, t).ok);
}

TEST_F(LibraryTest, TheLibraryIsTheFirstCandidateHoldingATemplateFolder) {
  const std::string bare = MakeDir("bin");
  const std::string installed = MakeDir("share");
  MakeDir("share/Decor");
  EXPECT_EQ(TemplateLibrary::FindFolder({bare, installed}), installed);
  MakeDir("bin/SFrames");
  EXPECT_EQ(TemplateLibrary::FindFolder({bare, installed}), bare);
  // Neither holds one: the program's own folder, whose grids stay empty.
  EXPECT_EQ(TemplateLibrary::FindFolder({Path("x"), Path("y")}), Path("x"));
  EXPECT_EQ(TemplateLibrary::FindFolder({"", installed}), installed);
}

}  // namespace
}  // namespace velmora
