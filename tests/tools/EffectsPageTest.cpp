// The Effects page's widgets under Qt's offscreen platform: the controls
// under their names with their ranges and defaults, and each of them
// reaching the logic.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include "app/SidePages.h"
#include "document/DocumentFixture.h"
#include "document/Settings.h"
#include "tools/EffectsPage.h"

namespace velmora::test {
namespace {

// Builds an EffectsPage on the document fixture's document, with its own Settings kept in the
// fixture folder, and looks its widgets up by object name.
class EffectsPageTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    settings_ = std::make_unique<Settings>(dir_);
    // The page gets a PageContext of the document, the settings and the folder; its last member is
    // null here.
    page_ = std::make_unique<EffectsPage>(PageContext{*doc_, *settings_, dir_, nullptr});
  }
  void TearDown() override {
    // The page is dropped before the base TearDown, so it never outlives the document it was built
    // on.
    page_.reset();
    DocumentTest::TearDown();
  }
  // Finds a descendant of the page by object name, checked as a non-fatal expectation; a missing
  // widget fails the test and yields null, so callers that go on to use it assert first.
  template <class T>
  T* Find(const char* name) {
    T* w = page_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  std::unique_ptr<Settings> settings_;
  std::unique_ptr<EffectsPage> page_;
};

TEST_F(EffectsPageTest, ControlsCarryTheirNamesRangesAndDefaults) {
  EXPECT_EQ(page_->objectName(), "EffectsTab");
  auto* effecty = Find<QTabWidget>("Effecty");
  ASSERT_EQ(effecty->count(), 5);
  EXPECT_EQ(effecty->currentIndex(), 0);
  // The tab captions come from the same table that drives the logic, in page order.
  for (int p = 0; p < 5; ++p) EXPECT_EQ(effecty->tabText(p), EffectsTab::kPageCaptions[p]);
  // Each row of the slider table gives the widget name, range, starting value and the Effecty page
  // that must contain it.
  for (const auto& s : EffectsTab::kSliders) {
    auto* slider = Find<QSlider>(s.name);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), s.min) << s.name;
    EXPECT_EQ(slider->maximum(), s.max) << s.name;
    EXPECT_EQ(slider->value(), s.initial) << s.name;
    // On its own page of Effecty.
    EXPECT_TRUE(effecty->widget(s.page)->isAncestorOf(slider)) << s.name;
  }
  EXPECT_TRUE(Find<QRadioButton>("sRadioButton1")->isChecked());
  EXPECT_EQ(Find<QRadioButton>("Litos")->text(), "Stamp");
  EXPECT_EQ(Find<QRadioButton>("OldNews")->text(), "Old Paper");
  EXPECT_EQ(Find<QCheckBox>("Carap")->text(), "Scratch Effect");
  EXPECT_EQ(Find<QCheckBox>("BorderFader")->text(), "Dark Borders");
  EXPECT_EQ(Find<QCheckBox>("Toner")->text(), "Use Single Tint");
  EXPECT_EQ(Find<QPushButton>("TonColor")->text(), "Choose Color");
  EXPECT_EQ(Find<QPushButton>("sButton6")->text(), "Preview");
  EXPECT_EQ(Find<QPushButton>("sButton7")->text(), "Cancel");
  EXPECT_EQ(Find<QPushButton>("sButton8")->text(), "Apply");
  // The watercolour note is a label with no object name, so its page's labels are searched by
  // text.
  bool note = false;
  for (QLabel* l : effecty->widget(EffectsTab::kWatercolor)->findChildren<QLabel*>())
    note |= l->text() == "Note that this filter is worked slow with big images.";
  EXPECT_TRUE(note);
}

TEST_F(EffectsPageTest, ControlsReachTheLogicAndTheButtonsRunIt) {
  // Opens a 40 x 30 test photo into the document; the buttons below compare against it.
  const IEBitmap photo = OpenPhoto(1, 40, 30);
  EffectsTab& t = page_->Logic();
  // The page chooser above Effecty: a button per page caption.
  QToolButton* reduce = nullptr;
  // The chooser buttons have no names to look up, so the one captioned Reduce Colors is found by
  // text.
  for (QToolButton* b : page_->findChildren<QToolButton*>())
    if (b->text() == "Reduce Colors") reduce = b;
  ASSERT_NE(reduce, nullptr);
  reduce->click();
  EXPECT_EQ(Find<QTabWidget>("Effecty")->currentIndex(), EffectsTab::kReduceColors);
  EXPECT_EQ(t.PageIndex(), EffectsTab::kReduceColors);
  Find<QSlider>("ColCount")->setValue(7);
  EXPECT_EQ(t.Position(EffectsTab::ColCount), 7);
  Find<QCheckBox>("Toner")->click();
  EXPECT_TRUE(t.Toner());
  // Queues the colour the stubbed dialog will return; with nothing queued the dialog counts as
  // cancelled, as the tint test in EffectsTest shows.
  ui_.colors.push_back(0x00336699);
  Find<QPushButton>("TonColor")->click();
  EXPECT_EQ(t.TonColor(), 0x00336699u);
  Find<QRadioButton>("OldNews")->click();
  EXPECT_EQ(t.StampChoice(), SepiaSettings::kOldPaper);
  Find<QCheckBox>("Carap")->click();
  Find<QCheckBox>("BorderFader")->click();
  EXPECT_TRUE(t.Scratch() && t.DarkBorders());

  // Preview changes only the shown layer; the committed image stays the photo until Apply.
  Find<QPushButton>("sButton6")->click();
  EXPECT_FALSE(SamePixels(doc_->Layer0(), photo));
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo));
  Find<QPushButton>("sButton7")->click();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
  // Apply commits the effect and leaves an undo step captioned "Undo Filter".
  Find<QPushButton>("sButton8")->click();
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Filter");
  EXPECT_FALSE(SamePixels(doc_->CommittedImage(), photo));
}

TEST_F(EffectsPageTest, TheFiltersModeShowsThisPage) {
  // The side pages come back as raw pointers owned by the caller, hence the deletes at the end.
  const std::vector<QWidget*> pages = BuildSidePages(PageContext{*doc_, *settings_, dir_, nullptr});
  EXPECT_NE(dynamic_cast<EffectsPage*>(pages.at(mdFilters)), nullptr);
  for (QWidget* p : pages) delete p;
}

}  // namespace
}  // namespace velmora::test
