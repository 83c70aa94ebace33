// The Masks mode: the photo cut to the shape of a grey mask stretched over
// it (white keeps the photo), with an optional soft shadow, flattened onto
// white. OK starts again from the committed photo each time; the result is
// kept when the mode is left.
#pragma once

#include <string>

#include "document/Document.h"

namespace velmora {

struct MaskStyle {
  static constexpr int kCount = 3;
  static constexpr const char* kCaptions[kCount] = {"Simple Mask", "Mask With Shadow", "Direct Shadow"};
};

// The soft shadow of a style on a W x H photo: its radius and offset (both
// directions); radius 0 for "Simple Mask".
struct MaskShadow {
  int radius = 0, offset = 0;
};
MaskShadow MaskShadowFor(int style, int W, int H);

// The mask of `maskPath` on layer 0 of `canvas` in `style`. Returns "" or
// the reader's message; on failure layer 0 is as it was.
std::string RunMask(LayerCanvas& canvas, const std::string& maskPath, int style);

class Masks {
 public:
  explicit Masks(Document& doc) : doc_(doc) {}
  int style = 0;  // MaskProc
  // sButton15Click (OK, and a double-click on a mask): false when nothing
  // was masked (the user was told why).
  bool Ok(const std::string& maskPath);
  void Cancel();  // sButton19Click

 private:
  Document& doc_;
};

}  // namespace velmora
