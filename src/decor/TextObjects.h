// Text objects that float over the canvas without belonging to any layer:
// a single line of text or a multi-line text box, with its font, colour,
// alignment, an optional curve the characters follow and a soft shadow.
// The list keeps the objects, the selected ones, the one being edited and
// the defaults every new object copies. Laying out and drawing use QtGui
// only (fonts and QPainter on a QImage), so all of this runs headless.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRect>

#include "document/canvas/LayerCanvas.h"
#include "imaging/Color.h"

class QImage;
class QPainter;
class QFont;

namespace velmora {

enum class TextKind { SingleLine, MultiLine };

struct TextFont {
  std::string face = "Arial";
  int height = 0;  // character height in pixels; 0: as high as the box
  bool bold = false;
  bool italic = false;
  int escapement = 0;  // tenths of a degree, counter-clockwise
};

struct TextShadow {
  bool enabled = false;
  double radius = 3.0;
  int offsetX = 0, offsetY = 0;
  int intensity = 100;
  Color colour = 0;  // black
};

struct TextObject {
  static constexpr int kFollowCurve = -10;

  TextKind kind = TextKind::SingleLine;
  int left = 0, top = 0, right = 0, bottom = 0;  // the box, image pixels
  std::string text;  // UTF-8
  TextFont font;
  Color colour = 0;
  int alignment = 0;  // 0 left, 1 right, 2 centre, 3 justify
  bool outline = false;     // a line round a single-line text
  bool frame = false;       // a frame round a multi-line box
  bool background = false;  // a fill behind the text
  Color backgroundColour = 0xFFFFFF;
  bool growWhileEditing = true;
  std::vector<QPointF> curve;  // fractions of the box; empty: straight
  int charAngle = kFollowCurve;
  TextShadow shadow;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  QRect Box() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
};

enum class CurveShape { None, HalfEllipse, CosineWave };

// Replaces the object's curve points by the shape, stepping one degree from
// `startAngle` (degrees); a half ellipse runs downward from the start angle
// when reversed, upward otherwise.
void SetTextCurve(TextObject& o, CurveShape shape, bool reversed, double startAngle);

// The characters a user sees as one (a letter with its accents, an emoji
// with its modifiers), in order.
std::vector<std::string> TextCharacters(const std::string& utf8);

// Where one character of a curved text is drawn: centred on `anchor` with
// its baseline through it, turned by `angle` tenths of a degree.
struct CurvePlacement {
  QPointF anchor;  // relative to the box's top-left corner
  int angle = 0;
};
// The anchors of `n` characters along the object's curve in a box of
// `width` x `height` pixels: the path walked in steps of trunc(L / n),
// each character at the start of its step.
std::vector<CurvePlacement> CurveLayout(const std::vector<QPointF>& curve, double width, double height, int n,
                                        int charAngle = TextObject::kFollowCurve);

// The font an object is drawn with at `scale` (its character height, or
// the box's height when that is 0).
QFont ObjectFont(const TextObject& o, double scale);
// The rectangle that can receive ink from the object, image pixels: the
// drawn line within its box, the characters of a curve (they stand on it,
// partly outside the box), a text box's box; grown by the shadow's reach.
// Empty when nothing is drawn.
QRect ObjectInkRect(const TextObject& o);
// Lines of a multi-line box as laid out within its width; the height they
// need at scale 1.
int MultiLineHeight(const TextObject& o);

// Draws the object with `painter` in image coordinates times `scale`.
void PaintTextObject(QPainter& painter, const TextObject& o, double scale);

// `image` (premultiplied ARGB) with the soft shadow of its own coverage,
// the shadow's radius and offsets scaled by `scale`: how the screen shows
// a shadowed object at its zoom.
QImage WithSoftShadow(const QImage& image, const TextShadow& shadow, double scale);

// Renders the objects into `layer` (24-bit): each object's ink rectangle
// drawn at double resolution (a band at a time) and reduced to colour and
// coverage, its soft shadow made from that coverage, then blended by the
// coverage (anti-aliased edges). The work pictures are the size of the ink,
// never of the layer. The layer keeps its size; parts outside are cut off.
void FlattenObjects(IEBitmap& layer, const std::vector<TextObject>& objects);

// The canvas's list of floating objects.
class TextObjects {
 public:
  TextObject defaults;

  const std::vector<TextObject>& Objects() const { return objects_; }
  int Count() const { return static_cast<int>(objects_.size()); }
  TextObject& Object(int i) { return objects_.at(i); }
  const TextObject& Object(int i) const { return objects_.at(i); }

  void RemoveAll();
  // Adds a copy of the defaults; returns its handle (its index).
  int Add();
  const std::vector<int>& Selected() const { return selected_; }
  bool IsSelected(int i) const;
  void Select(int i);  // the only selected object
  void SelectAll();
  void UnselectAll();
  // The last selected object, or -1.
  int LastSelected() const { return selected_.empty() ? -1 : selected_.back(); }
  // The object whose box holds the image point, topmost first; -1.
  int ObjectAt(QPointF image) const;

  // The object being edited in place, or -1.
  int Editing() const { return editing_; }
  void BeginEditing(int i);
  // The editor's text goes into the object (a multi-line box that grows
  // while editing is lowered to hold it).
  void EndEditing(const std::string& text);
  // Ends editing through whoever holds the editor (it hands its text back
  // with EndEditing); without an editor only the state is cleared.
  void EndTextEditing();
  std::function<void()> OnEndEditingRequest;

  // The mouse selects, moves and sizes objects, and opens the editor.
  bool Interactive() const { return interactive_; }
  void SetInteractive(bool on) { interactive_ = on; }

  // Anything shown changed: repaint.
  std::function<void()> OnChanged;
  void Changed() const {
    if (OnChanged) OnChanged();
  }

 private:
  std::vector<TextObject> objects_;
  std::vector<int> selected_;
  int editing_ = -1;
  bool interactive_ = false;
};

}  // namespace velmora
