// Putting a photo into a greeting card, a picture frame or a collage: the
// three layers the user arranges (white ground, the photo, the template
// made transparent in its window by its mask), where the photo goes first,
// and the merge into one picture of the template's size. Plain functions
// over the canvas, so the window and velmora-batch build and merge the very
// same stack.
#pragma once

#include <optional>
#include <string>

#include "decor/TemplateLibrary.h"
#include "document/canvas/LayerCanvas.h"

namespace velmora {

// The photo layer's display rectangle in template pixels.
struct PhotoPlace {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PhotoPlace&, const PhotoPlace&) = default;
};

// Cards and frames: the photo keeps its proportions, fills 90 % of the
// template in the limiting direction and is centred (halves round to even).
PhotoPlace FitPhotoInTemplate(int photoW, int photoH, int templateW, int templateH);

// Collages: the photo keeps its proportions, covers the window completely
// and overhangs it equally on two opposite sides. nullopt for a window of
// no width or height, which cannot hold a photo.
std::optional<PhotoPlace> CoverCollageWindow(int photoW, int photoH, const CollageWindow& window);

// The files a template is made of.
struct TemplateFiles {
  enum Kind { kCard, kFrame, kCollage };
  Kind kind = kCard;
  std::string picture;   // the template image
  std::string mask;      // its grey mask (read as JPEG whatever its name)
  std::string settings;  // a collage's N.INI; unused otherwise
  bool portrait = false; // a frame turned a quarter for a portrait photo
};

// The companion files by the library's rules, for a template given by its
// path alone (velmora-batch): FILE.jpeg beside a card or frame; for a
// collage InMask/NAME in FILE's folder and FILE with ".INI" for its
// extension.
TemplateFiles TemplateFilesFor(TemplateFiles::Kind kind, const std::string& picture, bool portrait = false);

// A template read and checked, ready to be stacked: the picture (24-bit)
// with its mask as alpha channel, turned for a portrait frame, and a
// collage's window.
struct ReadyTemplate {
  TemplateFiles::Kind kind = TemplateFiles::kCard;
  IEBitmap picture;
  CollageWindow window;
};

// Reads the template and its mask; a mask of another size is refused, as is
// a collage window of no width or height (written 0 or negative in its
// settings). Returns "" or the message for the user; `out` is changed only
// on success.
std::string ReadTemplate(const TemplateFiles& files, ReadyTemplate& out);

// Where the photo goes first: fitted in a card or frame, over a collage's
// window. The template's window was checked by ReadTemplate.
PhotoPlace DefaultPlace(const ReadyTemplate& t, int photoW, int photoH);

// Replaces the canvas's stack by the three layers: 0 white at the
// template's size (not selectable, locked), 1 `photo` drawn at `place` (ClipToBase, the
// current layer), 2 the template at (0, 0) (not selectable, locked,
// Opacity 200). The mouse moves and resizes layers, keeping the photo's
// proportions.
void BuildTemplateStack(LayerCanvas& canvas, IEBitmap photo, ReadyTemplate&& t, const PhotoPlace& place);

// The template opaque again, then everything merged into layer 0, which
// takes the template's size. False (and nothing changed) when the merge
// was refused.
bool MergeTemplateStack(LayerCanvas& canvas);

}  // namespace velmora
