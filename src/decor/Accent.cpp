/*
 * Builds the accent on layer 0: the band width is computed from the photo width, the inner
 * rectangle is selected and inverted so only the four edge strips remain, and the selection is
 * feathered for a soft edge. The chosen filter then runs through that selection, the selection is
 * dropped, and a white outline may be drawn along the band's inner edge. Ok runs this through the
 * document's ApplyWithoutCommit; Cancel hands off to CancelOnLayer0.
 */
#include "decor/Accent.h"

#include <algorithm>
#include <cmath>

#include "decor/Drawing.h"

namespace velmora {

// Width 25 on a 2000-pixel photo gives share 0.05 and a 100-pixel band; at most a fifth of the
// width.
int AccentBand(int photoWidth, int width) {
  const double share = width / 500.0;
  return static_cast<int>(std::nearbyint(photoWidth * share));
}

namespace {

void RunFilter(ImageProc& proc, int filter, int photoWidth) {
  // Cases follow the order of kFilters; an index outside 0..10 runs nothing and leaves the band
  // untouched.
  switch (filter) {
    case 0: proc.HSLvar(0, 0, 20); break;
    case 1: proc.HSLvar(0, 0, 50); break;
    case 2: proc.AdjustBrightnessContrastSaturation(-50, 0, 0); break;
    // The blur radius scales with the photo: 1500 pixels wide gives 4.
    case 3: proc.Blur(std::nearbyint(photoWidth / 375.0)); break;
    case 4: proc.Colorize(40, 50, 1.1); break;
    case 5: proc.Colorize(20, 50, 1.1); break;
    case 6: proc.Colorize(170, 50, 1.1); break;
    case 7: proc.Colorize(80, 50, 1.1); break;
    case 8: proc.Contrast(70); break;
    case 9: proc.HSLvar(30, 0, 0); break;
    case 10: proc.Negative(); break;
    default: break;
  }
}

}  // namespace

void RunAccent(LayerCanvas& canvas, const AccentSettings& s) {
  canvas.SelectLayer(0);
  IEBitmap& photo = canvas.Layer(0)->Bitmap;
  const int PW = photo.Width(), PH = photo.Height();
  // One band serves all four sides, top and bottom included, measured from the width only.
  const int f = AccentBand(PW, s.width);
  canvas.SelectionMaskDepth(8);
  canvas.SetSelectionAspectRatio(-1);
  canvas.SelectRect(f, f, PW - f, PH - f);
  // A band of width 0 leaves the whole photo selected, and inverting that
  // leaves no selection: the filter then treats the whole photo.
  canvas.InvertSelection();
  if (s.edge == AccentSettings::kSoft) canvas.FeatherSelection(PW * 0.1);
  RunFilter(canvas.Proc(), s.filter, PW);
  canvas.Deselect();
  // Only 24-bit photos get the line; other pixel formats end with a hard edge.
  if (s.edge == AccentSettings::kWhiteLine && photo.PixelFormat() == IEPixelFormat::ie24RGB) {
    // A 1200-pixel photo gives 1.5, rounded to 2; photos narrower than 400 pixels give 0.
    const int n = static_cast<int>(std::nearbyint(PW / 800.0));
    ThickOutline(photo, f, f, PW - f, PH - f, n, CreateRGB(255, 255, 255));
    canvas.Repaint();
  }
}

void Accent::Ok() {
  doc_.ApplyWithoutCommit("Accent", [this](LayerCanvas& c) {
    RunAccent(c, settings);
    // The step always reports success.
    return true;
  });
}

void Accent::Cancel() { doc_.CancelOnLayer0(); }

}  // namespace velmora
