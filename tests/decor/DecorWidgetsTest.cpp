// The card category pages and the template grids filled from a library
// built in a scratch folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "widgets/ThumbnailGrid.h"
#include "decor/DecorTestUtil.h"
#include "decor/DecorWidgets.h"

namespace velmora {
namespace {

class DecorWidgetsTest : public test::LibraryTest {
 protected:
  // The library is built over the scratch folder and scanned before it is returned by value.
  TemplateLibrary Scanned() {
    TemplateLibrary library(dir_);
    library.Scan();
    return library;
  }
};

// Each subfolder of Cards gets a page in name order, even an empty one such as Baby, while "Ab"
// gets none. The grids are named "Im" plus the page index. Within Birthday, 1.jpg comes first
// although it was written second, its mask 1.jpg.jpeg is not listed as a card, and the first item
// is selected. The all-purpose page, index 2, becomes current after filling. An empty grid selects
// −1 and yields an empty path.
TEST_F(DecorWidgetsTest, CategoryPagesAreNamedInOrderAndTheAllPurposeOneOpens) {
  WritePicture("Cards/Birthday/2.jpg");
  WritePicture("Cards/Birthday/1.jpg");
  WriteJpegAs("Cards/Birthday/1.jpg.jpeg", 8, 6);
  MakeDir("Cards/Baby");  // no cards
  MakeDir("Cards/Ab");    // too short for a page
  WritePicture("Cards/Универсальные/1.jpg");
  const TemplateLibrary library = Scanned();

  CardCategoryTabs tabs;
  BuildCardCategories(tabs, library);
  FillCards(tabs, library);

  ASSERT_EQ(tabs.Count(), 3);
  const QString captions[] = {"Baby", "Birthday", QString::fromUtf8("Универсальные")};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(tabs.TabText(n), captions[n]);
    ThumbnailGrid* grid = CategoryGrid(tabs, n);
    ASSERT_NE(grid, nullptr) << n;
    EXPECT_EQ(grid->objectName(), QStringLiteral("Im") + QString::number(n));
    EXPECT_TRUE(tabs.Page(n)->isAncestorOf(grid));
  }
  EXPECT_EQ(tabs.CurrentIndex(), 2);

  ThumbnailGrid* birthday = CategoryGrid(tabs, 1);
  ASSERT_EQ(birthday->Count(), 2);
  EXPECT_EQ(birthday->ItemPath(0), QString::fromStdString(Path("Cards/Birthday/1.jpg")));
  EXPECT_EQ(birthday->SelectedIndex(), 0);
  EXPECT_EQ(SelectedTemplate(*birthday), Path("Cards/Birthday/1.jpg"));
  EXPECT_EQ(library.MaskPath(TemplateFolder::Cards, SelectedTemplate(*birthday)), Path("Cards/Birthday/1.jpg.jpeg"));
  EXPECT_EQ(CategoryGrid(tabs, 0)->Count(), 0);
  EXPECT_EQ(CategoryGrid(tabs, 0)->SelectedIndex(), -1);
  EXPECT_EQ(SelectedTemplate(*CategoryGrid(tabs, 0)), "");
}

// Without the all-purpose category, filling keeps whichever page was current: 1 stays 1, and fresh
// tabs stay at 0.
TEST_F(DecorWidgetsTest, WithoutTheAllPurposeCategoryTheFirstPageStays) {
  MakeDir("Cards/Love");
  MakeDir("Cards/Wedding");
  const TemplateLibrary library = Scanned();
  CardCategoryTabs tabs;
  BuildCardCategories(tabs, library);
  tabs.SetCurrentIndex(1);  // whatever was shown before filling
  FillCards(tabs, library);
  EXPECT_EQ(tabs.CurrentIndex(), 1);

  CardCategoryTabs fresh;
  BuildCardCategories(fresh, library);
  FillCards(fresh, library);
  EXPECT_EQ(fresh.CurrentIndex(), 0);
}

// Twelve categories in a 300-pixel-wide widget need more than one row of tabs. Every tab button
// ends inside the widget, and there is exactly one button per page.
TEST_F(DecorWidgetsTest, TabsWrapIntoRowsThatStayInsideTheWidget) {
  for (const char* name : {"Anniversary", "Baby", "Birthday", "Christmas", "Easter", "Graduation", "Halloween",
                           "Love", "New Year", "Thank You", "Wedding", "Универсальные"})
    MakeDir(std::string("Cards/") + name);
  const TemplateLibrary library = Scanned();
  CardCategoryTabs tabs;
  BuildCardCategories(tabs, library);
  tabs.resize(300, 400);
  tabs.show();
  QApplication::processEvents();

  EXPECT_GT(tabs.TabRows(), 1);
  int shown = 0;
  for (QAbstractButton* b : tabs.findChildren<QAbstractButton*>()) {
    EXPECT_LE(b->geometry().right(), tabs.width()) << b->text().toStdString();
    ++shown;
  }
  EXPECT_EQ(shown, tabs.Count());

  // A click on a tab shows its page.
  QAbstractButton* last = nullptr;
  // The Wedding button is found by its caption.
  for (QAbstractButton* b : tabs.findChildren<QAbstractButton*>())
    if (b->text() == "Wedding") last = b;
  ASSERT_NE(last, nullptr);
  last->click();
  EXPECT_EQ(tabs.TabText(tabs.CurrentIndex()), "Wedding");
}

// The SFrames pictures fill the tiles grid with A.BMP first, the TempFrames picture the frames
// grid without its mask, and the Decor picture the clips grid without licence.txt. The null third
// grid is skipped. The masks grid has no pictures, so its stale item is dropped and nothing is
// selected.
TEST_F(DecorWidgetsTest, TemplateGridsFillFromTheirFoldersAndSelectTheFirst) {
  WritePicture("SFrames/b.bmp");
  WritePicture("SFrames/A.BMP");
  WritePicture("Decor/star.png");
  WriteText("Decor/licence.txt", "public domain");
  WritePicture("TempFrames/1.jpg");
  WriteJpegAs("TempFrames/1.jpg.jpeg", 8, 6);
  const TemplateLibrary library = Scanned();

  ThumbnailGrid tiles, frames, clips, masks;
  masks.AppendFile("stale.png");  // filling replaces what was there
  FillTemplateGrids({&tiles, &frames, nullptr, &masks, &clips}, library);

  ASSERT_EQ(tiles.Count(), 2);
  EXPECT_TRUE(tiles.ItemPath(0).endsWith("A.BMP"));
  EXPECT_EQ(tiles.SelectedIndex(), 0);
  EXPECT_EQ(frames.Count(), 1);
  EXPECT_EQ(clips.Count(), 1);
  EXPECT_EQ(masks.Count(), 0);
  EXPECT_EQ(masks.SelectedIndex(), -1);
}

}  // namespace
}  // namespace velmora
