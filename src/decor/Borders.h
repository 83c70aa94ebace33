// The Borders mode: the photo on a larger background of a solid colour or a
// tiled texture, with margins measured from the photo's width, an optional
// white edge and a soft shadow. OK starts again from the committed photo
// each time; the result is kept when the mode is left.
#pragma once

#include <string>

#include "document/Document.h"
#include "imaging/Color.h"

namespace velmora {

struct BorderSettings {
  static constexpr int kStyleCount = 3;
  static constexpr const char* kStyles[kStyleCount] = {"Simple Borders", "Right Shadow", "Direct Shadow"};

  int top = 30, bottom = 30, right = 30, left = 30;  // BRTop, BRBot, BRR, BRL: 5..95
  bool texture = false;                              // BRTexture, else BRSolid
  Color colour = 155 | 201 << 8 | 247 << 16;         // BRSO
  int style = 0;                                     // BorderProc
  bool whiteEdge = false;                            // BordCont
  bool blurBackground = false;                       // FDepth of the Textures dialog
};

// A margin of slider position p on a photo PW pixels wide:
// round(PW x p / 400).
int BorderMargin(int photoWidth, int position);

// The borders on `canvas`, whose layer 0 holds the photo: the background
// in layer 0, the photo in a layer over it, both merged. `texturePath` is
// read when the settings ask for a texture. Returns "" or the message for
// the user; on failure the canvas is as it was.
std::string RunBorders(LayerCanvas& canvas, const BorderSettings& s, const std::string& texturePath);

class Borders {
 public:
  explicit Borders(Document& doc) : doc_(doc) {}
  BorderSettings settings;
  // The picture of the Textures dialog; empty while the folder holds none.
  std::string texturePath;
  // sButton20Click: false when nothing was built (the user was told why).
  // With "Texture" but no texture to tile, the solid colour is used after
  // telling the user.
  bool Ok();
  void Cancel();  // sButton19Click

 private:
  Document& doc_;
};

}  // namespace velmora
