// The Cards, Picture Frames and Collage pages found by their controls'
// names, filled when the library is scanned; and the photo dragged and
// resized under a card with the mouse in the canvas widget.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "cards/TemplateFixture.h"
#include "decor/CardsPage.h"
#include "decor/CollagePage.h"
#include "decor/DecorWidgets.h"
#include "decor/FramesPage.h"
#include "document/Settings.h"
#include "widgets/CanvasWidget.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora::test {
namespace {

class TemplatePagesTest : public TemplateTest {
 protected:
  void SetUp() override {
    TemplateTest::SetUp();
    settings_ = std::make_unique<Settings>(dir_);
    library_ = std::make_unique<TemplateLibrary>(dir_);
    photo_ = OpenPhoto(1, 40, 30);
  }
  PageContext Context() { return PageContext{*doc_, *settings_, dir_, nullptr, library_.get()}; }
  template <class T>
  T* Find(QWidget& page, const char* name) {
    T* w = page.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(w) << name;
    return w;
  }
  void Click(QWidget& page, const char* name) {
    if (auto* b = Find<QPushButton>(page, name)) b->click();
  }
  int Layers() { return doc_->Imaga().LayerCount(); }

  std::unique_ptr<Settings> settings_;
  std::unique_ptr<TemplateLibrary> library_;
  IEBitmap photo_;
};

TEST_F(TemplatePagesTest, CardsPageBuildsItsCategoriesWhenScannedAndPreviewsTheSelectedCard) {
  WriteCard("Cards/Birthday/1.jpg", 60, 40, RGB(200, 0, 0), {10, 5, 50, 35});
  WriteCard("Cards/Birthday/2.jpg", 80, 40, RGB(0, 0, 200), {10, 5, 70, 35});
  MakeDir("Cards/Empty");
  CardsPage page(Context());
  auto* tabs = Find<CardCategoryTabs>(page, "TabCards");
  ASSERT_TRUE(tabs && Find<QWidget>(page, "CardsPanel") && Find<QWidget>(page, "Pane"));
  EXPECT_EQ(tabs->Count(), 0);
  doc_->SetMode(mdGreetingCards);
  Click(page, "SeCard");  // no category page yet: nothing to preview
  EXPECT_EQ(Layers(), 1);
  library_->Scan();
  ASSERT_EQ(tabs->Count(), 2);
  ThumbnailGrid* grid = CategoryGrid(*tabs, 0);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Count(), 2);
  EXPECT_EQ(Find<QPushButton>(page, "SeCard")->text(), "Preview");

  Click(page, "SeCard");
  ASSERT_EQ(Layers(), 3);
  EXPECT_EQ(doc_->Imaga().Layer(2)->Bitmap.Width(), 60);
  grid->SetSelectedIndex(1);
  emit grid->DoubleClicked(1);
  EXPECT_EQ(doc_->Imaga().Layer(2)->Bitmap.Width(), 80);
  Click(page, "sButton1");
  EXPECT_EQ(Layers(), 1);
  EXPECT_EQ(doc_->Layer0().Width(), 80);
  Click(page, "sButton2");
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo_));

  tabs->SetCurrentIndex(1);  // an empty category: nothing to preview
  Click(page, "SeCard");
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>(2, "Please select a template."));
  EXPECT_EQ(Layers(), 1);

  // A page made after the scan fills at once.
  CardsPage late(Context());
  EXPECT_EQ(Find<CardCategoryTabs>(late, "TabCards")->Count(), 2);
}

TEST_F(TemplatePagesTest, FramesPageTurnsTheFrameWhenPortraitIsTicked) {
  WriteCard("TempFrames/1.jpg", 90, 60, RGB(120, 80, 20), {10, 10, 80, 50});
  FramesPage page(Context());
  auto* grid = Find<ThumbnailGrid>(page, "MV1");
  auto* portrait = Find<QCheckBox>(page, "PortFrame");
  ASSERT_TRUE(grid && portrait);
  EXPECT_EQ(portrait->text(), "Use Portrait Frame");
  EXPECT_FALSE(portrait->isChecked());
  library_->Scan();
  EXPECT_EQ(grid->Count(), 1);

  doc_->SetMode(mdPictureFrames);
  Click(page, "sButton10");
  ASSERT_EQ(Layers(), 3);
  EXPECT_EQ(doc_->Layer0().Width(), 90);
  portrait->setChecked(true);
  EXPECT_EQ(doc_->Layer0().Width(), 90);  // read at the next Preview only
  emit grid->DoubleClicked(0);
  EXPECT_EQ(doc_->Layer0().Width(), 60);
  EXPECT_EQ(doc_->Layer0().Height(), 90);
  Click(page, "sButton11");
  EXPECT_EQ(Layers(), 1);
  EXPECT_EQ(doc_->Layer0().Height(), 90);
  Click(page, "sButton13");
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo_));
}

TEST_F(TemplatePagesTest, CollagePagePlacesThePhotoOverTheWindow) {
  WriteCollage("1", 100, 80, RGB(20, 90, 160), {20, 10, 50, 50}, "[Frame]\nx0=20\ny0=10\nx1=30\ny1=40\n", ".jpg");
  library_->Scan();
  CollagePage page(Context());  // the library was scanned before the page was made
  auto* grid = Find<ThumbnailGrid>(page, "MV");
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Count(), 1);

  doc_->SetMode(mdCollages);
  Click(page, "sButton17");
  ASSERT_EQ(Layers(), 3);
  EXPECT_EQ(PlaceOf(1), (PhotoPlace{8, 10, 53, 40}));  // the 40 x 30 photo, 40 high over the 30 x 40 window
  Click(page, "sButton19");
  EXPECT_EQ(Layers(), 1);
  emit grid->DoubleClicked(0);
  Click(page, "sButton28");
  EXPECT_EQ(Layers(), 1);
  EXPECT_EQ(doc_->Layer0().Width(), 100);
}

// The frame and collage grids keep their height in the shortest page and
// take a taller side panel's height; the buttons stay under them.
TEST_F(TemplatePagesTest, FrameAndCollageGridsGrowWithThePage) {
  FramesPage frames(Context());
  CollagePage collages(Context());
  const struct {
    QWidget* page;
    const char* grid;
    const char* button;
    int height;
  } table[] = {{&frames, "MV1", "sButton10", 353}, {&collages, "MV", "sButton17", 377}};
  for (const auto& t : table) {
    auto* grid = Find<ThumbnailGrid>(*t.page, t.grid);
    auto* button = Find<QPushButton>(*t.page, t.button);
    ASSERT_TRUE(grid && button);
    t.page->resize(337, t.page->minimumSizeHint().height());
    t.page->show();
    QApplication::processEvents();
    EXPECT_EQ(grid->height(), t.height) << t.grid;
    t.page->resize(337, 900);
    QApplication::processEvents();
    EXPECT_GT(grid->height(), t.height + 300) << t.grid;
    EXPECT_GT(button->y(), grid->geometry().bottom()) << t.grid;
    EXPECT_LT(button->geometry().bottom(), 900) << t.grid;
  }
}

// The photo under a 600 x 400 card, shown fitted (below 100 %) in the
// canvas widget: pressing anywhere over it, even on the card's opaque
// border, drags the photo; its grips resize it in proportion; pressing
// beside it moves nothing.
TEST_F(TemplatePagesTest, ThePhotoIsDraggedAndResizedUnderTheCardWithTheMouse) {
  photo_ = OpenPhoto(2, 400, 300);
  const std::string card = WriteCard("card.ppm", 600, 400, RGB(30, 120, 30), {100, 50, 500, 350});
  CanvasWidget widget(doc_->Imaga());
  widget.resize(420, 300);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  doc_->SetMode(mdGreetingCards);
  GreetingCards cards(*doc_);
  cards.k(card);
  LayerCanvas& c = doc_->Imaga();
  ASSERT_LT(c.Zoom(), 100);
  ASSERT_EQ(PlaceOf(1), (PhotoPlace{60, 20, 480, 360}));
  const double scale = 100 / c.Zoom();
  auto at = [&](int ix, int iy) {
    return QPoint(static_cast<int>(c.ImageToScreenX(ix)), static_cast<int>(c.ImageToScreenY(iy)));
  };
  auto drag = [&](QPoint from, QPoint to) {
    QTest::mousePress(widget.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(widget.viewport(), (from + to) / 2);
    QTest::mouseMove(widget.viewport(), to);
    QTest::mouseRelease(widget.viewport(), Qt::LeftButton, {}, to);
  };

  const QPoint grip = CanvasWidget::GripCentres(widget.LayerRectOnScreen(1).adjusted(-1, -1, 1, 1))[4];
  drag(grip, grip + QPoint(30, 4));
  const PhotoPlace resized = PlaceOf(1);
  EXPECT_EQ(resized.x, 60);
  EXPECT_GT(resized.w, 480);
  EXPECT_NEAR(resized.w * 3.0 / 4.0, resized.h, 1);  // the photo's 4 : 3 kept

  for (const QPoint& from : {at(80, 30), at(300, 200)}) {  // on the card's border; in its window
    const PhotoPlace before = PlaceOf(1);
    drag(from, from + QPoint(40, -20));
    EXPECT_EQ(c.CurrentLayerIndex(), 1);
    EXPECT_NEAR(PlaceOf(1).x, before.x + 40 * scale, 1);
    EXPECT_NEAR(PlaceOf(1).y, before.y - 20 * scale, 1);
    EXPECT_EQ(PlaceOf(1).w, resized.w);
  }
  // Beside the photo: the white ground and the card stay where they are.
  const PhotoPlace moved = PlaceOf(1);
  drag(at(10, 390), at(10, 390) + QPoint(30, -30));
  EXPECT_EQ(PlaceOf(1), moved);
  EXPECT_EQ(c.CurrentLayerIndex(), 1);
  EXPECT_EQ(PlaceOf(0), (PhotoPlace{0, 0, 600, 400}));
  EXPECT_EQ(PlaceOf(2), (PhotoPlace{0, 0, 600, 400}));

  cards.sButton11Click();
  EXPECT_EQ(doc_->Layer0().Width(), 600);
  EXPECT_EQ(doc_->Layer0().Height(), 400);
}

}  // namespace
}  // namespace velmora::test
