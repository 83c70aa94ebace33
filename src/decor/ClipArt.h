// The Clip Art mode: pictures of the Decor folder stacked as layers over
// the photo, each moved and sized with the mouse, faded with a slider or
// removed with the Delete key, then merged into the photo by Apply.
#pragma once

#include <string>

#include "document/Document.h"

namespace velmora {

// A clip as a new top layer of `canvas` at the photo's top-left corner, of
// its own size and with its own transparency. Returns "" or the reader's
// message; then the canvas is as it was.
std::string AddClipLayer(LayerCanvas& canvas, const std::string& clipPath);

class ClipArt {
 public:
  static constexpr const char* kPlacing = "You may add another clip. Layers can be moved. Press Apply to merge all clips";
  static constexpr const char* kNoClip = "Please choose a clip.";

  // Removes the current layer when Delete is pressed on the canvas in the
  // Clip Art mode.
  explicit ClipArt(Document& doc);
  ~ClipArt();

  // sButton22Click (Add, and a double-click on a clip): false when nothing
  // was added (the user was told why).
  bool Add(const std::string& clipPath);
  // ClipTRChange: the current layer's opacity 255 - position.
  void TransparencyChange(int position);
  // sButton23Click.
  void Apply();
  void Cancel();  // sButton2Click
  // The Delete key on the canvas.
  void KeyDown(int key);

 private:
  Document& doc_;
};

}  // namespace velmora
