#include "tools/Effects.h"

#include <algorithm>
#include <cmath>

#include "imaging/Geometry.h"

namespace velmora {

namespace {

using F = IEPixelFormat;

// Sizes given per 800 pixels of width, for the photo's width.
int ScaledToWidth(int width, int position) { return static_cast<int>(std::nearbyint(width / 800.0 * position)); }

// The scratch overlay read and stretched to width x height in 24-bit RGB,
// as AlphaFromMask takes it; false when it cannot be read.
bool LoadOverlay(const std::string& path, int width, int height, IEBitmap& overlay) {
  OffscreenCanvas work;
  work.Proc().AutoUndo = false;
  if (!work.IO().LoadFromFile(path)) return false;
  // Converting before stretching costs the same for a nearest-pixel
  // stretch and works on the smaller picture.
  if (!work.CurrentBitmap().ConvertFormat(F::ie24RGB)) return false;
  work.Proc().Resample(width, height, rfNone);
  IEBitmap& stretched = work.CurrentBitmap();
  if (stretched.Width() != width || stretched.Height() != height || stretched.PixelFormat() != F::ie24RGB)
    return false;
  overlay = std::move(stretched);
  return true;
}

}  // namespace

bool SepiaChain(LayerCanvas& c, const SepiaSettings& s, const std::string& overlayPath) {
  ImageProc& proc = c.Proc();
  if (s.stamp == SepiaSettings::kStamp) {
    proc.ConvertToBWThreshold(-1);
    proc.ConvertTo24Bit();
  } else if (s.stamp == SepiaSettings::kOldPaper) {
    proc.ConvertToBWThreshold(-1);
    proc.ConvertTo24Bit();
    proc.Colorize(40, 50, 1.1);
    proc.ConvertToBWOrdered();
    proc.ConvertTo24Bit();
  }
  if (s.scratch) {
    // The photo goes into layer 1 over a white layer 0, and the overlay's
    // dark parts make it transparent there: the white shows through.
    IEBitmap overlay;
    IEBitmap& base = c.Layer(0)->Bitmap;
    // Fill whitens 24-bit pictures only; the sepia tone needs that format anyway.
    if (LoadOverlay(overlayPath, base.Width(), base.Height(), overlay) && base.ConvertFormat(F::ie24RGB)) {
      // The new layer 1 holds a copy of the photo's pixels (copied once,
      // not first cleared to the background).
      IEBitmap photo;
      photo.AssignImage(base);
      c.AddLayer(std::move(photo));
      c.SelectLayer(0);
      proc.Fill(0xFFFFFF);
      AlphaFromMask(c.Layer(1)->Bitmap, overlay);
      c.SelectLayer(1);
    }
  }
  proc.Colorize(40, s.saturation, 1.1);
  if (!c.MergeAllLayers()) {
    c.RemoveExtraLayers();
    return false;
  }
  c.Layer(0)->ShowBox = false;
  c.Layer(0)->Selectable = false;
  if (s.darkBorders) {
    const int W = c.Layer(0)->Bitmap.Width(), H = c.Layer(0)->Bitmap.Height();
    // The depth is the user's choice for later selections; the frame only
    // borrows an 8-bit mask.
    const int depth = c.SelectionMask().Depth();
    c.SelectionMaskDepth(8);
    const int m = static_cast<int>(std::nearbyint(0.05 * W));
    c.SelectRect(m, m, W - m, H - m);
    c.InvertSelection();
    c.FeatherSelection(0.1 * W);
    // An inverted selection of a picture too small for a margin is empty:
    // then the darkening would cover the whole photo.
    if (c.HasSelection()) proc.HSLvar(0, 0, -50);
    c.Deselect();
    c.SelectionMaskDepth(depth);
  }
  return true;
}

void ColorizeChain(LayerCanvas& c, const ColorizeSettings& s) {
  c.Proc().Colorize(s.hue, s.saturation, s.lightness / 100.0);
}

void WaveChain(LayerCanvas& c, const WaveSettings& s) {
  const int W = c.Layer(0)->Bitmap.Width();
  c.Proc().Wave(ScaledToWidth(W, s.amplitude), ScaledToWidth(W, s.width), s.phase, false);
}

void WatercolorChain(LayerCanvas& c, const WatercolorSettings& s) {
  const int W = c.Layer(0)->Bitmap.Width();
  ImageProc& proc = c.Proc();
  proc.Opening(ScaledToWidth(W, s.brush));
  proc.Sharpen(s.sharpness, s.brush);
  proc.HSLvar(0, s.saturation, 0);
}

TintArguments SingleTintArguments(Color tint) {
  double h = 0, s = 0, l = 0;
  RGBToHSL(ColorToTriple(tint), h, s, l);
  return {static_cast<int>(std::nearbyint(h * 359)), static_cast<int>(std::nearbyint(s * 99)), l * 2};
}

void ReduceColorsChain(LayerCanvas& c, const ReduceSettings& s) {
  ImageProc& proc = c.Proc();
  proc.ConvertTo(s.count, false);
  proc.ConvertTo24Bit();
  if (s.singleTint) {
    const TintArguments t = SingleTintArguments(s.tint);
    proc.Colorize(t.hue, t.saturation, t.luminosity);
  }
}

// --- EffectsTab --------------------------------------------------------------------

EffectsTab::EffectsTab(Document& doc, std::string exeFolder) : doc_(doc), exeFolder_(std::move(exeFolder)) {
  for (int i = 0; i < kSliderCount; ++i) positions_[i] = kSliders[i].initial;
}

std::string EffectsTab::OverlayPath() const {
  return exeFolder_.empty() ? std::string(kScratchOverlayName) : exeFolder_ + "/" + kScratchOverlayName;
}

void EffectsTab::Changed() {
  if (OnChanged) OnChanged();
}

void EffectsTab::EffectyChange(int page) {
  page_ = std::clamp(page, 0, kPageCount - 1);
  Changed();
}

void EffectsTab::SetPosition(Slider s, int value) {
  positions_[s] = std::clamp(value, kSliders[s].min, kSliders[s].max);
  Changed();
}

void EffectsTab::SetStamp(SepiaSettings::Stamp stamp) {
  stamp_ = stamp;
  Changed();
}

void EffectsTab::SetScratch(bool on) {
  scratch_ = on;
  Changed();
}

void EffectsTab::SetDarkBorders(bool on) {
  darkBorders_ = on;
  Changed();
}

void EffectsTab::SetToner(bool on) {
  toner_ = on;
  Changed();
}

void EffectsTab::ChooseTonColor() {
  Color c = tonColor_;
  if (!doc_.UI().ChooseColor(c)) return;
  tonColor_ = c;
  Changed();
}

Document::Chain EffectsTab::PageChain() const {
  const auto& p = positions_;
  switch (page_) {
    case kSepia:
      return [s = SepiaSettings{p[SepSat], stamp_, scratch_, darkBorders_}, path = OverlayPath()](LayerCanvas& c) {
        return SepiaChain(c, s, path);
      };
    case kColorize:
      return [s = ColorizeSettings{p[CHue], p[Liq], p[CSat]}](LayerCanvas& c) {
        ColorizeChain(c, s);
        return true;
      };
    case kWave:
      return [s = WaveSettings{p[WAmp], p[WLen], p[WPhase]}](LayerCanvas& c) {
        WaveChain(c, s);
        return true;
      };
    case kWatercolor:
      return [s = WatercolorSettings{p[AkvaSize], p[AquaSharp], p[AquaSat]}](LayerCanvas& c) {
        WatercolorChain(c, s);
        return true;
      };
    default:
      return [s = ReduceSettings{p[ColCount], toner_, tonColor_}](LayerCanvas& c) {
        ReduceColorsChain(c, s);
        return true;
      };
  }
}

void EffectsTab::sButton6Click() {
  if (!doc_.HasPhoto()) return;
  doc_.PreviewOnLayer0(PageChain());
}

void EffectsTab::sButton7Click() {
  if (!doc_.HasPhoto()) return;
  doc_.CancelOnLayer0();
}

void EffectsTab::sButton8Click() {
  if (!doc_.HasPhoto()) return;
  // Restored first, the chain starts from the committed image whatever was
  // previewed, and the undo copy is that image.
  doc_.ApplyAndCommit(kUndoName, PageChain(), true);
}

}  // namespace velmora
