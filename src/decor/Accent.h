// The Accent mode: a band along the photo's four edges treated with one of
// eleven filters, ending in a hard edge, a white line or a soft fade. OK
// starts again from the committed photo each time; the result is kept when
// the mode is left.
#pragma once

#include <functional>
#include <string>

#include "document/Document.h"

namespace velmora {

struct AccentSettings {
  // The filters of AcKind, by index.
  static constexpr int kFilterCount = 11;
  static constexpr const char* kFilters[kFilterCount] = {
      "Light Filter", "High Light Filter", "Dark Filter",  "Blur",       "Sepia",   "Red Filter",
      "Blue Filter",  "Green Filter",      "High Contrast", "Color Tint", "Negative"};
  // How the band ends: "Standart Mode", "Add Borders", "Soft Borders".
  enum Edge { kHard = 0, kWhiteLine, kSoft };

  int filter = 0;  // AcKind
  int width = 25;  // AccWidth, 1..100
  Edge edge = kWhiteLine;
};

// The band's width on a photo PW pixels wide: round(PW x (width / 500)).
int AccentBand(int photoWidth, int width);

// The accent on layer 0 of `canvas`: the band selected (8-bit, aspect
// ratio free, feathered for a soft edge), the filter run through the
// selection, the selection removed, and the white line drawn.
void RunAccent(LayerCanvas& canvas, const AccentSettings& s);

class Accent {
 public:
  explicit Accent(Document& doc) : doc_(doc) {}
  AccentSettings settings;
  void Ok();      // sButton14Click
  void Cancel();  // sButton16Click

 private:
  Document& doc_;
};

}  // namespace velmora
