// Text objects and the Captions mode, headless: the size and box "Add New
// Caption" gives, the curves and where characters sit on them, styling the
// selection or the defaults, rendering with coverage and shadow, OK/Cancel.
#include "decor/Captions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "document/DocumentFixture.h"

namespace velmora::test {
namespace {

IEBitmap White(int w, int h) {
  IEBitmap b(w, h, IEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel24(x, y) = CreateRGB(255, 255, 255);
  return b;
}

// Pixels that are not white, and those strictly between black and white.
struct Ink {
  int count = 0, partial = 0;
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;  // inclusive bounds
};
Ink InkOf(const IEBitmap& b) {
  Ink ink;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const IETriple& t = b.Pixel24(x, y);
      if (t.r == 255 && t.g == 255 && t.b == 255) continue;
      ++ink.count;
      if (t.r > 0 && t.r < 255) ++ink.partial;
      ink.x1 = std::min(ink.x1, x), ink.y1 = std::min(ink.y1, y);
      ink.x2 = std::max(ink.x2, x), ink.y2 = std::max(ink.y2, y);
    }
  return ink;
}

TextObject Line(const std::string& text, int l, int t, int r, int b, int height) {
  TextObject o;
  o.font.face = DefaultFontFamily(InstalledFontFamilies());
  o.font.height = height;
  o.left = l, o.top = t, o.right = r, o.bottom = b;
  o.text = text;
  o.alignment = 2;
  return o;
}

class CaptionsTest : public DocumentTest {
 protected:
  Captions& Mode() {
    if (!captions_) captions_ = std::make_unique<Captions>(*doc_);
    return *captions_;
  }
  void TearDown() override {
    captions_.reset();
    DocumentTest::TearDown();
  }
  std::unique_ptr<Captions> captions_;
};

// ---------------------------------------------------------------------------
// "Add New Caption"

TEST_F(CaptionsTest, NewCaptionSizeFollowsThePhotoWidthWithHalvesToEven) {
  const struct {
    int width, size;
  } cases[] = {{300, 17}, {50, 14}, {1000, 24}, {150, 16}, {250, 16}, {350, 18}, {6000, 74}};
  for (const auto& c : cases) EXPECT_EQ(NewCaptionSize(c.width), c.size) << c.width;

  // Through the handler: the size goes into the defaults (nothing selected
  // yet) and then into the caption.
  for (const auto& c : {cases[0], cases[1]}) {
    OpenPhoto(1, c.width, 40);
    Mode().AddNewCaption();
    EXPECT_EQ(Mode().style.size, c.size);
    EXPECT_EQ(Mode().Objects().defaults.font.height, PointsToPixels(c.size));
    EXPECT_EQ(Mode().Objects().Object(0).font.height, PointsToPixels(c.size));
  }
  EXPECT_EQ(PointsToPixels(24), 32);
}

TEST_F(CaptionsTest, AddNewCaptionPlacesOneSelectedLineInTheLowerPart) {
  OpenPhoto(1, 1000, 800);
  ui_.answers = {Answer::No};
  // The question's box closing makes the window active again: the mode
  // handler disables OK, and the handler enables it afterwards.
  ui_.afterModal = [this] { doc_->ModaChange(); };
  doc_->SetMode(mdCaptions);
  EXPECT_FALSE(Mode().OkEnabled());
  Mode().AddNewCaption();
  ASSERT_FALSE(ui_.shown.empty());
  EXPECT_EQ(ui_.shown.back().text, "Enable multi-lines?");
  const TextObjects& objs = Mode().Objects();
  ASSERT_EQ(objs.Count(), 1);
  const TextObject& o = objs.Object(0);
  EXPECT_EQ(std::vector<int>({o.left, o.top, o.right, o.bottom}), std::vector<int>({100, 560, 900, 640}));
  EXPECT_EQ(o.kind, TextKind::SingleLine);
  EXPECT_EQ(o.text, "PLEASE DOUBLE CLICK TO EDIT");
  EXPECT_EQ(o.colour, CaptionStyle{}.colour);
  EXPECT_EQ(o.alignment, 2);
  EXPECT_FALSE(o.outline || o.frame || o.background);
  EXPECT_TRUE(o.growWhileEditing);
  EXPECT_EQ(objs.Selected(), std::vector<int>{0});
  EXPECT_TRUE(objs.Interactive());
  EXPECT_TRUE(Mode().OkEnabled());
  EXPECT_TRUE(Mode().ShapeEnabled());
  EXPECT_EQ(doc_->Guidance(), "Double click on caption to edit. After this press OK");

  // Any later run of the mode handler disables OK and Cancel again.
  doc_->ModaChange();
  EXPECT_FALSE(Mode().OkEnabled());
}

TEST_F(CaptionsTest, AnActivationThatComesAfterTheQuestionLeavesOkEnabled) {
  OpenPhoto(1, 400, 300);
  doc_->SetMode(mdCaptions);
  // The window system makes the window active only once the box is gone.
  Mode().AddNewCaption();
  doc_->ModaChange();
  EXPECT_TRUE(Mode().OkEnabled());
  EXPECT_EQ(doc_->Guidance(), Captions::kAddedGuidance);
  doc_->ModaChange();
  EXPECT_EQ(doc_->Guidance(), "Press Add New Caption");
  EXPECT_FALSE(Mode().OkEnabled());
  // Another mode chosen meanwhile disables them all the same.
  Mode().AddNewCaption();
  doc_->SetMode(mdEdit);
  EXPECT_FALSE(Mode().OkEnabled());
}

TEST_F(CaptionsTest, YesMakesAWrappingTextBoxAndTakesTheShapeAway) {
  OpenPhoto(1, 400, 300);
  ui_.answers = {Answer::Yes};
  Mode().AddNewCaption();
  TextObject& o = Mode().Objects().Object(0);
  EXPECT_EQ(o.kind, TextKind::MultiLine);
  EXPECT_FALSE(Mode().ShapeEnabled());
  // A text longer than the box's width takes several lines, and ending
  // the editing of a growing box lowers its bottom to hold them.
  o.font.height = 20;
  o.text = "one";
  const int oneLine = MultiLineHeight(o);
  Mode().Objects().BeginEditing(0);
  Mode().Objects().EndEditing(
      "words that need more than one line in a box of this width, surely several of them, "
      "since the box is only three hundred and twenty pixels wide and these letters are twenty high");
  EXPECT_GT(MultiLineHeight(o), 3 * oneLine);
  EXPECT_EQ(o.bottom, o.top + MultiLineHeight(o));
}

TEST_F(CaptionsTest, PressingAddTwiceLeavesOneFreshCaption) {
  OpenPhoto(1, 500, 400);
  Mode().AddNewCaption();
  Mode().Objects().BeginEditing(0);
  Mode().Objects().EndEditing("Summer 2026");
  Mode().Objects().Object(0).left += 40;
  Mode().AddNewCaption();
  ASSERT_EQ(Mode().Objects().Count(), 1);
  EXPECT_EQ(Mode().Objects().Object(0).text, "PLEASE DOUBLE CLICK TO EDIT");
  EXPECT_EQ(Mode().Objects().Object(0).left, 50);
  EXPECT_EQ(Mode().Objects().Editing(), -1);
}

TEST_F(CaptionsTest, StylingWithNothingSelectedChangesOnlyTheDefaults) {
  OpenPhoto(1, 500, 400);
  Mode().AddNewCaption();
  const TextObject before = Mode().Objects().Object(0);
  Mode().Objects().UnselectAll();
  Mode().style.style = 1;
  Mode().style.shape = 2;
  Mode().style.colour = 0x00FF00;
  Mode().ApplyStyle();
  const TextObject& kept = Mode().Objects().Object(0);
  EXPECT_EQ(kept.font.bold, before.font.bold);
  EXPECT_EQ(kept.colour, before.colour);
  EXPECT_TRUE(kept.curve.empty());
  EXPECT_TRUE(Mode().Objects().defaults.font.bold);
  EXPECT_EQ(Mode().Objects().defaults.colour, 0x00FF00u);
  // The next caption starts from the defaults (and the page's controls).
  Mode().AddNewCaption();
  EXPECT_TRUE(Mode().Objects().Object(0).font.bold);
  EXPECT_EQ(Mode().Objects().Object(0).curve.size(), 181u);
  // With the caption selected, the controls go to it.
  Mode().style.style = 2;
  Mode().style.shadow = true;
  Mode().ApplyStyle();
  EXPECT_TRUE(Mode().Objects().Object(0).font.italic);
  EXPECT_FALSE(Mode().Objects().Object(0).font.bold);
  EXPECT_TRUE(Mode().Objects().Object(0).shadow.enabled);
}

TEST(CaptionFonts, TheDefaultIsArialOrItsTwinOrTheFirst) {
  EXPECT_EQ(DefaultFontFamily({"Bitstream", "Arial", "Zed"}), "Arial");
  EXPECT_EQ(DefaultFontFamily({"Zzz Unknown Face", "Yyy Other"}), "Zzz Unknown Face");
  const auto installed = InstalledFontFamilies();
  ASSERT_FALSE(installed.empty());
  const std::string d = DefaultFontFamily(installed);
  EXPECT_NE(std::find(installed.begin(), installed.end(), d), installed.end());
}

// ---------------------------------------------------------------------------
// Curves

TEST(CaptionCurves, ShapesRunThroughTheEdgesTheyName) {
  const struct {
    CurveShape shape;
    bool reversed;
    double start;
    std::size_t count;
    QPointF first, middle, last;
  } cases[] = {
      {CurveShape::HalfEllipse, false, 0, 181, {0, 0.5}, {0.5, 1}, {1, 0.5}},     // lower arc
      {CurveShape::HalfEllipse, true, 180, 181, {0, 0.5}, {0.5, 0}, {1, 0.5}},    // upper arc
      {CurveShape::CosineWave, false, 0, 361, {1 / 360.0, 1}, {181 / 360.0, 0}, {361 / 360.0, 1}},
  };
  for (const auto& c : cases) {
    TextObject o;
    SetTextCurve(o, c.shape, c.reversed, c.start);
    ASSERT_EQ(o.curve.size(), c.count);
    for (auto [got, want] : {std::pair{o.curve.front(), c.first}, std::pair{o.curve[c.count / 2], c.middle},
                             std::pair{o.curve.back(), c.last}}) {
      EXPECT_NEAR(got.x(), want.x(), 1e-9);
      EXPECT_NEAR(got.y(), want.y(), 1e-9);
    }
  }
  TextObject o;
  SetTextCurve(o, CurveShape::CosineWave, false, 0);
  SetTextCurve(o, CurveShape::None, false, 0);
  EXPECT_TRUE(o.curve.empty());
}

double PathLength(const std::vector<QPointF>& p) {
  double l = 0;
  for (std::size_t i = 1; i < p.size(); ++i) l += std::hypot(p[i].x() - p[i - 1].x(), p[i].y() - p[i - 1].y());
  return l;
}

TEST(CaptionCurves, CharactersStepAlongTheLowerArcOfTheWorkedExample) {
  TextObject o;
  SetTextCurve(o, CurveShape::HalfEllipse, false, 0);
  std::vector<QPointF> path;
  for (const QPointF& c : o.curve) path.emplace_back(c.x() * 800, c.y() * 80);
  const double L = PathLength(path);
  const int n = 20;
  const double step = std::trunc(L / n);
  const auto places = CurveLayout(o.curve, 800, 80, n);
  ASSERT_EQ(places.size(), std::size_t(n));
  EXPECT_NEAR(places[0].anchor.x(), 0, 1e-9);
  EXPECT_NEAR(places[0].anchor.y(), 40, 1e-9);
  double longest = 0;
  for (std::size_t i = 1; i < path.size(); ++i)
    longest = std::max(longest, std::hypot(path[i].x() - path[i - 1].x(), path[i].y() - path[i - 1].y()));
  // Each anchor lies on the half ellipse about k steps along it: measure
  // the path up to the nearest point of the curve.
  for (int k = 0; k < n; ++k) {
    const QPointF a = places[k].anchor;
    const double e = std::pow((a.x() - 400) / 400, 2) + std::pow((a.y() - 40) / 40, 2);
    EXPECT_NEAR(e, 1, 0.02) << k;
    std::size_t best = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
      if (std::hypot(path[i].x() - a.x(), path[i].y() - a.y()) <
          std::hypot(path[best].x() - a.x(), path[best].y() - a.y()))
        best = i;
    // The nearest curve point is at most half a segment away.
    const std::vector<QPointF> upTo(path.begin(), path.begin() + best + 1);
    EXPECT_NEAR(PathLength(upTo), k * step, longest / 2 + 0.5)
        << k;
  }
  // Turned along the arc: down to the right at the start, level at the
  // bottom, up to the right at the end.
  EXPECT_LT(places.front().angle, -150);
  EXPECT_NEAR(places[n / 2].angle, 0, 30);
  EXPECT_GT(places.back().angle, 100);
}

TEST(CaptionCurves, AnglesFollowTheStepDirectionOrStayFixed) {
  const struct {
    std::vector<QPointF> curve;
    int charAngle, angle;
  } cases[] = {
      {{{0, 0}, {1, 0}}, TextObject::kFollowCurve, 0},      // to the right
      {{{1, 0}, {0, 0}}, TextObject::kFollowCurve, 1800},   // to the left
      {{{0, 0}, {0, 1}}, TextObject::kFollowCurve, 2700},   // straight down
      {{{0, 1}, {0, 0}}, TextObject::kFollowCurve, 900},    // straight up
      {{{0, 1}, {1, 0}}, TextObject::kFollowCurve, 450},    // up to the right
      {{{0, 0}, {1, 1}}, 300, 300},                          // fixed
  };
  for (const auto& c : cases) {
    const auto places = CurveLayout(c.curve, 100, 100, 4, c.charAngle);
    ASSERT_EQ(places.size(), 4u);
    for (const auto& p : places) EXPECT_EQ(p.angle, c.angle);
    EXPECT_EQ(places[0].anchor, QPointF(c.curve[0].x() * 100, c.curve[0].y() * 100));
  }
  // More characters than pixels of path: all are placed, none past the start.
  const auto crowded = CurveLayout({{0, 0}, {1, 0}}, 3, 3, 10);
  EXPECT_EQ(crowded.size(), 10u);
}

TEST(CaptionText, CharactersAreWhatTheReaderSeesAsOne) {
  EXPECT_EQ(TextCharacters("ab"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TextCharacters("e\xCC\x81Ж"), (std::vector<std::string>{"e\xCC\x81", "Ж"}));
  EXPECT_EQ(TextCharacters("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!").size(), 2u);  // thumbs up, skin tone
  EXPECT_TRUE(TextCharacters("").empty());
}

// ---------------------------------------------------------------------------
// Rendering

TEST(CaptionRender, StraightTextIsAntiAliasedAndStaysInItsBox) {
  IEBitmap layer = White(300, 100);
  TextObject o = Line("Hello, Привет", 20, 20, 280, 80, 30);
  FlattenObjects(layer, {o});
  const Ink ink = InkOf(layer);
  EXPECT_GT(ink.count, 200);
  EXPECT_GT(ink.partial, 20);  // soft edges, not just black and white
  EXPECT_GE(ink.x1, 20);
  EXPECT_GE(ink.y1, 20);
  EXPECT_LT(ink.x2, 280);
  EXPECT_LT(ink.y2, 80);
  // Centred: about as much room on the left as on the right.
  EXPECT_NEAR(ink.x1 - 20, 279 - ink.x2, 12);
  EXPECT_EQ(layer.Width(), 300);
  EXPECT_EQ(layer.Height(), 100);
}

TEST(CaptionRender, AlignmentMovesTheLine) {
  int left[3];
  for (int a = 0; a < 3; ++a) {
    IEBitmap layer = White(300, 60);
    TextObject o = Line("Wide", 10, 10, 290, 50, 24);
    o.alignment = a;
    FlattenObjects(layer, {o});
    left[a] = InkOf(layer).x1;
  }
  EXPECT_LT(left[0], 20);            // left
  EXPECT_GT(left[1], left[2]);       // right beyond centre
  EXPECT_GT(left[2], left[0] + 60);  // centre beyond left
}

TEST(CaptionRender, TheShadowDarkensAroundTheLetters) {
  IEBitmap plain = White(200, 80), shaded = White(200, 80);
  TextObject o = Line("Oo", 20, 10, 180, 70, 40);
  o.colour = 0xFFFFFF - 0x0000FF;  // light text, so the shadow shows
  FlattenObjects(plain, {o});
  o.shadow.enabled = true;
  FlattenObjects(shaded, {o});
  const Ink a = InkOf(plain), b = InkOf(shaded);
  EXPECT_GT(b.count, a.count);
  EXPECT_LT(b.x1, a.x1);  // the soft shadow spreads past the glyphs
  EXPECT_GT(b.x2, a.x2);
}

TEST(CaptionRender, ObjectsPartlyOutsideAreCutAndFarOnesLeaveTheLayerAlone) {
  IEBitmap layer = White(120, 60);
  TextObject o = Line("MMMMMMMMMM", -100, 10, 100, 50, 30);
  TextObject far = Line("far", 500, 500, 600, 550, 30);
  far.shadow.enabled = true;
  FlattenObjects(layer, {o, far});
  EXPECT_EQ(layer.Width(), 120);
  EXPECT_GT(InkOf(layer).count, 0);
  EXPECT_GE(InkOf(layer).x1, 0);
  IEBitmap untouched = White(120, 60);
  FlattenObjects(untouched, {far});
  EXPECT_EQ(InkOf(untouched).count, 0);
}

TEST(CaptionRender, CurvedTextFollowsTheArc) {
  // An upper arc puts its middle characters high, a lower arc low.
  int top[2];
  for (int i = 0; i < 2; ++i) {
    IEBitmap layer = White(400, 300);
    TextObject o = Line("ABCDEFGHIJ", 50, 100, 350, 200, 24);
    SetTextCurve(o, CurveShape::HalfEllipse, i == 0, i == 0 ? 180 : 0);
    FlattenObjects(layer, {o});
    top[i] = InkOf(layer).y1;
    EXPECT_GT(InkOf(layer).count, 100);
  }
  EXPECT_LT(top[0], 100);  // above the box's top edge
  EXPECT_GT(top[1], 130);
}

// ---------------------------------------------------------------------------
// OK and Cancel

TEST_F(CaptionsTest, OkRendersIntoLayerZeroUndoablyAndCancelKeepsTheCaption) {
  OpenPhoto(1, 300, 200);
  const IEBitmap photo = doc_->Layer0();
  Mode().AddNewCaption();
  Mode().Cancel();  // nothing rendered yet: the caption stays over the photo
  EXPECT_EQ(Mode().Objects().Count(), 1);
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));

  Mode().Ok();
  EXPECT_EQ(Mode().Objects().Count(), 0);
  EXPECT_EQ(doc_->UndoItem().caption, "Undo Caption");
  EXPECT_FALSE(SamePixels(doc_->Layer0(), photo));
  EXPECT_TRUE(SamePixels(doc_->CommittedImage(), photo));  // the mode handler keeps it later
  EXPECT_GE(ui_.eventRuns, 1);
  // Pressing OK with no caption records nothing.
  const IEBitmap rendered = doc_->Layer0();
  Mode().Ok();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), rendered));
  doc_->Undo();
  EXPECT_TRUE(SamePixels(doc_->Layer0(), photo));
}

TEST_F(CaptionsTest, OkTakesTheTextStillBeingEdited) {
  OpenPhoto(1, 300, 200);
  Mode().AddNewCaption();
  std::string handedBack;
  Mode().Objects().OnEndEditingRequest = [&] { Mode().Objects().EndEditing("typed"); };
  Mode().Objects().BeginEditing(0);
  Mode().Objects().OnChanged = [&] {
    if (Mode().Objects().Count() == 1) handedBack = Mode().Objects().Object(0).text;
  };
  Mode().Ok();
  EXPECT_EQ(handedBack, "typed");
}

}  // namespace
}  // namespace velmora::test
