// The Captions mode: one text object floating over the photo, a single line
// (straight, arched or waved) or a block of text, styled from the page and
// rendered anti-aliased with an optional soft shadow into layer 0 by OK.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "decor/TextObjects.h"
#include "document/Document.h"

namespace velmora {

// The page's controls.
struct CaptionStyle {
  static constexpr const char* kStyles[] = {"None", "Bold", "Italic"};
  static constexpr const char* kShapes[] = {"Linear", "Upper arc", "Lower arc", "Cosine"};
  static constexpr const char* kPositions[] = {"Left", "Right", "Center", "Justify"};
  static constexpr int kMinSize = 8, kMaxSize = 800;

  std::string font = "Arial";  // FontKind
  int size = 14;               // FontSize, points
  int style = 0;               // FontName
  int shape = 0;               // FontForma
  int position = 2;            // FontPosa
  Color colour = 47u << 16 | 115u << 8 | 255u;  // FontColora: red 255, green 115, blue 47
  bool shadow = false;         // FontShad
};

// The installed font families, sorted as the font system lists them.
std::vector<std::string> InstalledFontFamilies();
// "Arial" when installed, else the family the font system puts in its
// place when it is one of `families` (its metric twin), else the first.
std::string DefaultFontFamily(const std::vector<std::string>& families);

// The size "Add New Caption" gives a photo `width` pixels wide:
// round(width / 100) + 14.
int NewCaptionSize(int width);
// Character height in pixels of a size in points on a 96 dpi screen.
int PointsToPixels(int points);
// What the page's controls make of a text object (font, colour,
// alignment, shape, shadow).
void StyleTextObject(TextObject& o, const CaptionStyle& s);
// The place and look "Add New Caption" gives object 0 on a W x H photo:
// the box (0.1 W, 0.7 H, 0.9 W, 0.8 H), clear pens and brush, growing.
void PlaceNewCaption(TextObject& o, int W, int H, TextKind kind);

class Captions {
 public:
  static constexpr const char* kMultiLineQuestion = "Enable multi-lines?";
  static constexpr const char* kPlaceholder = "PLEASE DOUBLE CLICK TO EDIT";
  static constexpr const char* kAddedGuidance = "Double click on caption to edit. After this press OK";

  explicit Captions(Document& doc);
  Captions(const Captions&) = delete;
  Captions& operator=(const Captions&) = delete;

  CaptionStyle style;
  TextObjects& Objects() { return objects_; }
  const TextObjects& Objects() const { return objects_; }

  bool OkEnabled() const { return okEnabled_; }      // sButton25 and sButton26 together
  bool ShapeEnabled() const { return shapeEnabled_; }  // FontForma

  void AddNewCaption();  // sButton27Click
  void ApplyStyle();     // ge
  // Sets FontSize as the page's spin edit does: the change runs ge.
  void SetSize(int points);
  void Ok();      // sButton25Click
  void Cancel();  // sButton19Click

  // The page reads the state again (size, enabled controls).
  std::function<void()> OnChanged;
  // The mode's further setup, for the page (the font list).
  std::function<void()> OnEnterMode;

 private:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  Document& doc_;
  TextObjects objects_;
  bool okEnabled_ = false;
  bool shapeEnabled_ = true;
  int modeRuns_ = 0;
  // The question's box closed without the window becoming active again
  // yet: that activation, when it comes, belongs before the enabling.
  bool activationDue_ = false;
  bool lateActivation_ = false;  // the mode handler running for it now
  Subscription modeStarts_;
};

}  // namespace velmora
