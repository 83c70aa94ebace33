// The "Image" menu without widgets: each command's undo step, commit and
// Edit-preview notice, the Resize fields and their refusals, Auto Enhance,
// and commands given while a decoration preview holds several layers.
#include "tools/ImageMenu.h"

#include <gtest/gtest.h>

#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

class ImageMenuTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    menu_ = std::make_unique<ImageMenu>(*doc_);
    notices_ = doc_->Layer0Replaced.Add([this] { ++refreshes_; });
  }
  void TearDown() override {
    notices_.Reset();
    menu_.reset();
    DocumentTest::TearDown();
  }

  static bool Grey(const IEBitmap& b) {
    if (b.PixelFormat() == IEPixelFormat::ie8g) return true;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const IETriple& t = b.Pixel24(x, y);
        if (t.r != t.g || t.g != t.b) return false;
      }
    return true;
  }

  std::unique_ptr<ImageMenu> menu_;
  Subscription notices_;
  int refreshes_ = 0;
};

TEST_F(ImageMenuTest, ItemsNeedAnOpenPhoto) {
  EXPECT_FALSE(menu_->ItemsEnabled());
  OpenPhoto();
  EXPECT_TRUE(menu_->ItemsEnabled());
}

// The roundings of the command radii are half to even: a photo 35 pixels
// wide is at exactly half a shadow radius.
TEST(ImageChainsTest, RadiiFollowTheWidthRoundedHalfToEven) {
  struct Case {
    int width, blur, shadow;
  } const cases[] = {{35, 0, 0}, {105, 0, 2}, {187, 0, 3}, {188, 1, 3}, {700, 2, 10}, {1500, 4, 21}};
  for (const Case& c : cases) {
    EXPECT_EQ(BlurRadius(c.width), c.blur) << c.width;
    EXPECT_EQ(ShadowRadius(c.width), c.shadow) << c.width;
  }
}

TEST_F(ImageMenuTest, DirectCommandsTakeAnUndoStepCommitAndTellTheEditPreview) {
  const int w = 12, h = 9;
  using Check = std::function<bool(const IEBitmap& before, const IEBitmap& after)>;
  struct Case {
    ImageCommand command;
    const char* undoCaption;
    bool notices;
    Check check;
  } const cases[] = {
      {ImageCommand::Mirror, "Undo Flip", true,
       [](const IEBitmap& b, const IEBitmap& a) { return a.Pixel24(0, 2) == b.Pixel24(w - 1, 2); }},
      {ImageCommand::Vertical, "Undo Flip", true,
       [](const IEBitmap& b, const IEBitmap& a) { return a.Pixel24(3, 0) == b.Pixel24(3, h - 1); }},
      {ImageCommand::Grayscale, "Undo Grayscale", true, [](const IEBitmap&, const IEBitmap& a) { return Grey(a); }},
      {ImageCommand::Sharp, "Undo Sharp", false, [](const IEBitmap& b, const IEBitmap& a) { return !bool(SamePixels(a, b)); }},
      // 12 pixels wide: radius 0, the photo stays as it is, the step is kept.
      {ImageCommand::Blur, "Undo Blur", false, [](const IEBitmap& b, const IEBitmap& a) { return bool(SamePixels(a, b)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InfoOf(c.command).caption);
    const IEBitmap before = OpenPhoto(1, w, h);
    refreshes_ = 0;
    ASSERT_TRUE(menu_->Run(c.command));
    EXPECT_TRUE(c.check(before, doc_->Layer0()));
    EXPECT_TRUE(doc_->UndoItem().enabled);
    EXPECT_EQ(doc_->UndoItem().caption, c.undoCaption);
    EXPECT_TRUE(SamePixels(doc_->UndoImage(), before));
    EXPECT_TRUE(SamePixels(doc_->CommittedImage(), doc_->Layer0()));
    EXPECT_EQ(refreshes_ > 0, c.notices);
    doc_->Undo();
    EXPECT_TRUE(SamePixels(doc_->Layer0(), before));
  }
}

TEST_F(ImageMenuTest, ShadowGrowsThePhotoIntoAnOpaquePictureOnWhite) {
  const IEBitmap before = OpenPhoto(2, 700, 40);
  ASSERT_TRUE(menu_->Run(ImageCommand::Shadow));
  const IEBitmap& after = doc_->Layer0();
  // Radius 10, offsets 8: room for the shadow on the right and below.
  EXPECT_GT(after.Width(), 700 + 8);
  EXPECT_GT(after.Height(), 40 + 8);
  EXPECT_FALSE(after.HasAlphaChannel());
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), after));
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Shadow");
  // Far from the photo and its shadow, the new margin is plain white.
  const IETriple corner = after.Pixel24(after.Width() - 1, 0);
  EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
  // Under the offset shadow it is darker than white but not black.
  const IETriple shade = after.Pixel24(after.Width() - 12, after.Height() - 12);
  EXPECT_LT(shade.r, 255);
  EXPECT_GT(shade.r, 0);
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(ImageMenuTest, ResizeFieldsFollowEachOtherAndOkRoundsThem) {
  struct Step {
    bool keep;
    bool width;  // which field the user types into
    double typed;
    double dw, dh;  // what the fields hold afterwards
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int outW, outH;
  } const cases[] = {
      {"width follows height", {{true, false, 301, 1000.0 * 301 / 600, 301}}, 502, 301},
      {"height follows width", {{true, true, 500, 500, 300}}, 500, 300},
      // The field keeps 501.67, so typing the height again starts from it.
      {"no chasing", {{true, true, 500, 500, 300}, {true, false, 301, 1000.0 * 301 / 600, 301}}, 502, 301},
      {"free proportions", {{false, true, 640, 640, 600}, {false, false, 333, 640, 333}}, 640, 333},
      // Halves go to the even neighbour: 250.5 rounds to 250, 150.3 to 150.
      {"halves to even", {{true, true, 250.5, 250.5, 250.5 * 600 / 1000}}, 250, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPhoto(3, 1000, 600);
    menu_->ResizeFormActivate();
    EXPECT_DOUBLE_EQ(menu_->DW(), 1000);
    EXPECT_DOUBLE_EQ(menu_->DH(), 600);
    for (const Step& s : c.steps) {
      menu_->SetKeepProportions(s.keep);
      s.width ? menu_->DWChange(s.typed) : menu_->DHChange(s.typed);
      EXPECT_NEAR(menu_->DW(), s.dw, 1e-9);
      EXPECT_NEAR(menu_->DH(), s.dh, 1e-9);
    }
    ASSERT_TRUE(menu_->ResizeOK());
    EXPECT_EQ(doc_->Layer0().Width(), c.outW);
    EXPECT_EQ(doc_->Layer0().Height(), c.outH);
    EXPECT_EQ(doc_->UndoItem().caption, "Undo Resize");
    EXPECT_TRUE(SamePixels(doc_->CommittedImage(), doc_->Layer0()));
  }
  menu_->SetKeepProportions(true);
}

TEST_F(ImageMenuTest, ResizeUsesTheChosenFilter) {
  // Nearest pixels ("None - fast") copy colours; the averaging default
  // makes new ones between them.
  auto resized = [&](int filterIndex) {
    OpenPhoto(4, 40, 30);
    menu_->SetFilterIndex(filterIndex);
    menu_->ResizeFormActivate();
    menu_->DWChange(17);
    EXPECT_TRUE(menu_->ResizeOK());
    return doc_->Layer0();
  };
  const IEBitmap none = resized(ResizeFilterIndex("None - fast"));
  const IEBitmap bilinear = resized(ResizeFilterIndex("Bilinear"));
  EXPECT_EQ(none.Width(), 17);
  EXPECT_EQ(bilinear.Width(), 17);
  EXPECT_FALSE(SamePixels(none, bilinear));
}

TEST_F(ImageMenuTest, ResizeToAnImpossibleSizeIsRefusedAndChangesNothing) {
  struct Case {
    double w, h;
  } const cases[] = {{0.4, 300}, {500, 0}, {-20, 300}, {70000, 10}, {40000, 40000}};
  const IEBitmap photo = OpenPhoto(5, 20, 12);
  ASSERT_TRUE(menu_->Run(ImageCommand::Mirror));
  const IEBitmap mirrored = doc_->Layer0();
  menu_->SetKeepProportions(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    ui_.shown.clear();
    menu_->ResizeFormActivate();
    menu_->DWChange(c.w);
    menu_->DHChange(c.h);
    EXPECT_FALSE(menu_->ResizeOK());
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_NE(ui_.Messages()[0].find("Cannot resize"), std::string::npos);
    EXPECT_TRUE(SamePixels(doc_->Layer0(), mirrored));
    EXPECT_TRUE(SamePixels(doc_->CommittedImage(), mirrored));
    EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo));
    EXPECT_EQ(doc_->UndoItem().caption, "Undo Flip");
  }
  menu_->SetKeepProportions(true);
}

TEST_F(ImageMenuTest, EnhanceThumbnailsAreReducedCopiesOfThePhoto) {
  struct Case {
    int w, h, thumbW, thumbH;
  } const cases[] = {{500, 300, 250, 150}, {300, 500, 150, 250}, {400, 400, 250, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const IEBitmap photo = OpenPhoto(6, c.w, c.h);
    std::vector<IEBitmap> thumbs;
    menu_->MakeThumbnails([&](int index, IEBitmap&& t) {
      EXPECT_EQ(index, static_cast<int>(thumbs.size()));
      thumbs.push_back(std::move(t));
    });
    ASSERT_EQ(thumbs.size(), std::size_t(kEnhanceCount));
    for (const IEBitmap& t : thumbs) {
      EXPECT_EQ(t.Width(), c.thumbW);
      EXPECT_EQ(t.Height(), c.thumbH);
    }
    // "Source image" is the processor's reduction of the photo; the last
    // one is enhanced.
    IEBitmap reduced = photo;
    BitmapTarget target(reduced);
    ImageProc(target).Resample(c.w >= c.h ? 250 : -1, c.w >= c.h ? -1 : 250, rfLinear);
    EXPECT_TRUE(SamePixels(thumbs[0], reduced));
    EXPECT_FALSE(SamePixels(thumbs[5], thumbs[0]));
    // Making them never touches the photo or the history.
    EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
    EXPECT_FALSE(doc_->UndoItem().enabled);
  }
}

TEST_F(ImageMenuTest, EnhanceOkAppliesTheSelectedIndexAndAlwaysTakesAnUndoStep) {
  struct Case {
    int selected;
    bool changes;
  } const cases[] = {{0, false}, {-1, false}, {5, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    OpenPhoto(7, 60, 40);
    // An earlier step, so a missing undo copy would show.
    ASSERT_TRUE(menu_->Run(ImageCommand::Mirror));
    const IEBitmap before = doc_->Layer0();
    refreshes_ = 0;
    menu_->EnhanceOK(c.selected);
    EXPECT_EQ(doc_->UndoItem().caption, "Undo Auto Enhance");
    EXPECT_TRUE(SamePixels(doc_->UndoImage(), before));
    EXPECT_EQ(!bool(SamePixels(doc_->Layer0(), before)), c.changes);
    EXPECT_TRUE(SamePixels(doc_->CommittedImage(), doc_->Layer0()));
    EXPECT_EQ(refreshes_, 1);
  }
}

// A decoration preview leaves the photo on a layer of its own; the commands
// must not commit layer 0 (the background) without it.
TEST_F(ImageMenuTest, CommandsOverADecorationPreviewWorkOnTheMergedPicture) {
  const IEBitmap photo = OpenPhoto(8, 12, 9);
  AddPreviewLayer();
  ASSERT_TRUE(menu_->Run(ImageCommand::Grayscale));
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
  EXPECT_TRUE(Grey(doc_->Layer0()));
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), doc_->Layer0()));
  // The merged picture, not the bare photo, is what Undo brings back.
  doc_->Undo();
  EXPECT_FALSE(SamePixels(doc_->Layer0(), photo));
  EXPECT_EQ(doc_->Layer0().Width(), 12);
}

TEST_F(ImageMenuTest, ResizeMergesADecorationBeforeItsDialog) {
  const IEBitmap photo = OpenPhoto(9, 12, 9);
  AddPreviewLayer();
  ASSERT_TRUE(menu_->N37Click());
  EXPECT_EQ(doc_->Imaga().LayerCount(), 1);
  // Should the dialog be cancelled, Undo still leads back to the photo.
  EXPECT_TRUE(SamePixels(doc_->UndoImage(), photo));
  menu_->ResizeFormActivate();
  EXPECT_DOUBLE_EQ(menu_->DW(), 12);
  EXPECT_DOUBLE_EQ(menu_->DH(), 9);
}

}  // namespace
}  // namespace velmora::test
