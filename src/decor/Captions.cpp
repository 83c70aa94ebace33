/*
 * Runs the Captions mode: it picks a default font, places and sizes a new caption on the current
 * layer, maps the page's controls onto text objects, and flattens them into the bitmap on OK.
 * Captions owns a TextObjects collection, and ApplyStyle styles the last selected object, or the
 * collection's defaults when none is selected, so settings made before a caption exists carry over
 * to the next one. The page reads okEnabled_ and shapeEnabled_ again through OnChanged. A
 * mode-handler subscription disables OK and Cancel on each run, except for one late window
 * activation that follows the multi-line question.
 */
#include "decor/Captions.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> out;
  // Private families are ones the application registered for itself, so they are left out of the
  // list the user sees.
  for (const QString& f : QFontDatabase::families())
    if (!QFontDatabase::isPrivateFamily(f)) out.push_back(f.toStdString());
  return out;
}

std::string DefaultFontFamily(const std::vector<std::string>& families) {
  // An empty list still yields a family name for the style.
  if (families.empty()) return "Arial";
  if (std::find(families.begin(), families.end(), "Arial") != families.end()) return "Arial";
  // QFontInfo reports the family the font system actually matched for a request of Arial.
  const std::string twin = QFontInfo(QFont(QStringLiteral("Arial"))).family().toStdString();
  if (std::find(families.begin(), families.end(), twin) != families.end()) return twin;
  return families.front();
}

// For example, a width of 1920 gives nearbyint(19.2) = 19, plus 14, so 33 points.
int NewCaptionSize(int width) { return static_cast<int>(std::nearbyint(width / 100.0)) + 14; }

// For example, 12 points gives 16 pixels, and 14 points gives 18.67, which rounds to 19.
int PointsToPixels(int points) { return static_cast<int>(std::nearbyint(points * 96.0 / 72.0)); }

void StyleTextObject(TextObject& o, const CaptionStyle& s) {
  o.font.face = s.font;
  o.font.height = PointsToPixels(std::clamp(s.size, CaptionStyle::kMinSize, CaptionStyle::kMaxSize));
  // Style 1 is bold and 2 is italic; 0 or any other value gives neither.
  o.font.bold = s.style == 1;
  o.font.italic = s.style == 2;
  o.colour = s.colour;
  o.alignment = std::clamp(s.position, 0, 3);
  // Upper arc is the flipped half ellipse at 180, lower arc the plain one; any shape outside 1 to
  // 3 gives a straight line.
  switch (s.shape) {
    case 1: SetTextCurve(o, CurveShape::HalfEllipse, true, 180); break;
    case 2: SetTextCurve(o, CurveShape::HalfEllipse, false, 0); break;
    case 3: SetTextCurve(o, CurveShape::CosineWave, false, 0); break;
    default: SetTextCurve(o, CurveShape::None, false, 0); break;
  }
  o.shadow.enabled = s.shadow;
}

void PlaceNewCaption(TextObject& o, int W, int H, TextKind kind) {
  o.kind = kind;
  // For example, on a 1000 x 500 photo the box is left 100, top 350, right 900, bottom 400.
  o.left = static_cast<int>(std::nearbyint(0.1 * W));
  o.top = static_cast<int>(std::nearbyint(0.7 * H));
  o.right = static_cast<int>(std::nearbyint(0.9 * W));
  o.bottom = static_cast<int>(std::nearbyint(0.8 * H));
  o.outline = o.frame = o.background = false;
  o.growWhileEditing = true;
}

Captions::Captions(Document& doc) : doc_(doc) {
  style.font = DefaultFontFamily(InstalledFontFamilies());
  // Every run of the mode handler (a mode chosen, the window active again
  // after a dialog) leaves OK and Cancel disabled until a caption is added.
  modeStarts_ = doc_.ModeHandlerStarts.Add([this](int mode) {
    ++modeRuns_;
    // The exchange clears activationDue_ on every run, so at most one run after the question
    // counts as the late one.
    lateActivation_ = std::exchange(activationDue_, false) && mode == mdCaptions;
    // Returning here keeps OK and Cancel enabled for the caption just added.
    if (lateActivation_) return;
    okEnabled_ = false;
    Changed();
  });
  doc_.SetModeSetup(mdCaptions, [this] {
    // The late activation set the mode's guidance over the caption's.
    if (std::exchange(lateActivation_, false)) doc_.SetGuidance(kAddedGuidance);
    if (OnEnterMode) OnEnterMode();
  });
}

void Captions::SetSize(int points) {
  style.size = std::clamp(points, CaptionStyle::kMinSize, CaptionStyle::kMaxSize);
  ApplyStyle();
}

void Captions::ApplyStyle() {
  // A negative index means nothing is selected, so the defaults used by new objects take the
  // style.
  const int target = objects_.LastSelected();
  StyleTextObject(target >= 0 ? objects_.Object(target) : objects_.defaults, style);
  objects_.Changed();
  Changed();
}

void Captions::AddNewCaption() {
  objects_.EndTextEditing();
  // Earlier objects are removed, so only one caption exists at a time.
  objects_.RemoveAll();
  objects_.SetInteractive(true);
  const IEBitmap& layer = doc_.Imaga().CurrentBitmap();
  const int W = layer.Width(), H = layer.Height();
  const int handle = objects_.Add();
  // SetSize also stores the size in style, so the ApplyStyle call below gives the new object the
  // same size.
  SetSize(NewCaptionSize(W));  // nothing is selected: the defaults take it
  // The run count is sampled before the modal question; if the mode handler ran while the box was
  // open, the activation has already happened.
  const int runs = modeRuns_;
  const bool multi = doc_.UI().AskYesNo(kMultiLineQuestion);
  // A window system may make the window active again only after the box
  // has gone, when the caption is already there.
  activationDue_ = modeRuns_ == runs;
  // A multi-line caption cannot take a shape, so the page disables the shape list.
  shapeEnabled_ = !multi;
  TextObject& o = objects_.Object(handle);
  PlaceNewCaption(o, W, H, multi ? TextKind::MultiLine : TextKind::SingleLine);
  o.text = kPlaceholder;
  objects_.SelectAll();
  // With the new object selected, ApplyStyle now styles it rather than the defaults.
  ApplyStyle();
  okEnabled_ = true;
  doc_.SetGuidance(kAddedGuidance);
  Changed();
}

void Captions::Ok() {
  // Cleared so that a later mode run disables OK and Cancel as usual.
  activationDue_ = false;
  objects_.EndTextEditing();
  if (objects_.Count() == 0) return;  // nothing to render: no undo step either
  doc_.ApplyWithoutCommit(
      "Caption",
      [this](LayerCanvas& c) {
        objects_.SelectAll();
        doc_.UI().ProcessPendingEvents();
        objects_.UnselectAll();
        // The objects are drawn into the canvas's current bitmap and then removed, so nothing is
        // left floating over the result.
        FlattenObjects(c.CurrentBitmap(), objects_.Objects());
        objects_.RemoveAll();
        c.Repaint();
        c.ImageChanged();
        return true;
      },
      false);
  Changed();
}

void Captions::Cancel() {
  // Cleared for the same reason as in Ok.
  activationDue_ = false;
  objects_.EndTextEditing();
  doc_.CancelLayered();
  Changed();
}

}  // namespace velmora
