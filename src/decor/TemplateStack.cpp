#include "decor/TemplateStack.h"

#include <cmath>
#include <filesystem>

#include "document/Settings.h"
#include "imaging/Geometry.h"

namespace velmora {

namespace {

// Halves to even, as every placement rounds.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

bool To24Bit(IEBitmap& b) {
  return b.PixelFormat() == IEPixelFormat::ie24RGB || b.ConvertFormat(IEPixelFormat::ie24RGB);
}

// A quarter turn through a processor, as every operation of the canvas
// runs: anti-aliased in the fast mode, the processor's own background
// (which a quarter turn never uncovers).
void TurnQuarter(IEBitmap& b) {
  OffscreenCanvas work;
  work.CurrentBitmap() = std::move(b);
  work.Proc().AutoUndo = false;
  work.Proc().Rotate(true, 0, 90, kProcessorBackground);
  b = std::move(work.CurrentBitmap());
}

}  // namespace

PhotoPlace FitPhotoInTemplate(int photoW, int photoH, int templateW, int templateH) {
  PhotoPlace p;
  if (photoW <= 0 || photoH <= 0 || templateW <= 0 || templateH <= 0) return p;
  const double r1 = static_cast<double>(photoW) / photoH;
  const double r2 = static_cast<double>(templateW) / templateH;
  if (r2 > r1) {
    p.h = Round(0.9 * templateH);
    p.w = Round(p.h * r1);
  } else {
    p.w = Round(0.9 * templateW);
    p.h = Round(p.w / r1);
  }
  p.x = Round((templateW - p.w) / 2.0);
  p.y = Round((templateH - p.h) / 2.0);
  return p;
}

std::optional<PhotoPlace> CoverCollageWindow(int photoW, int photoH, const CollageWindow& win) {
  if (win.x1 <= 0 || win.y1 <= 0 || photoW <= 0 || photoH <= 0) return std::nullopt;
  const double r = static_cast<double>(photoW) / photoH;
  PhotoPlace p;
  if (static_cast<double>(win.x1) / win.y1 >= r) {
    p.w = win.x1;
    p.h = Round(win.x1 / r);
    p.x = win.x0;
    p.y = win.y0 - Round((p.h - win.y1) / 2.0);
  } else {
    p.h = win.y1;
    p.w = Round(win.y1 * r);
    p.y = win.y0;
    p.x = win.x0 - Round((p.w - win.x1) / 2.0);
  }
  return p;
}

TemplateFiles TemplateFilesFor(TemplateFiles::Kind kind, const std::string& picture, bool portrait) {
  TemplateFiles f;
  f.kind = kind;
  f.picture = picture;
  f.portrait = kind == TemplateFiles::kFrame && portrait;
  if (kind == TemplateFiles::kCollage) {
    const std::filesystem::path p(picture);
    f.mask = (p.parent_path() / "InMask" / p.filename()).string();
    f.settings = CollageSettingsPath(picture);
  } else {
    f.mask = CardMaskPath(picture);
  }
  return f;
}

std::string ReadTemplate(const TemplateFiles& files, ReadyTemplate& out) {
  ReadyTemplate t;
  t.kind = files.kind;
  if (files.kind == TemplateFiles::kCollage) {
    // Read raw: a window written with no width or height is refused here
    // rather than replaced by the default square the grids assume.
    IniFile ini;
    ini.Load(files.settings);
    for (const char* key : {"x1", "y1"}) {
      int v = 0;
      if (ParseTemplateInteger(ini.ReadString("Frame", key, ""), v) && v <= 0)
        return files.settings + ": the photo window's " + (key[0] == 'x' ? "width" : "height") + " is " +
               std::to_string(v) + "; it must be at least 1 pixel";
    }
    t.window = ReadCollageWindow(files.settings);
  }
  MaskedTemplate m;
  if (IOResult r = LoadMaskedTemplate(files.picture, files.mask, m); !r) return r.message;
  if (!To24Bit(m.picture) || !To24Bit(m.mask))
    return files.picture + ": the template's pixels cannot be converted to colour";
  if (files.portrait) {
    TurnQuarter(m.picture);
    TurnQuarter(m.mask);
  }
  m.picture.RemoveAlphaChannel();
  AlphaFromMask(m.picture, m.mask);
  t.picture = std::move(m.picture);
  out = std::move(t);
  return {};
}

PhotoPlace DefaultPlace(const ReadyTemplate& t, int photoW, int photoH) {
  if (t.kind == TemplateFiles::kCollage)
    return CoverCollageWindow(photoW, photoH, t.window).value_or(PhotoPlace{});
  return FitPhotoInTemplate(photoW, photoH, t.picture.Width(), t.picture.Height());
}

void BuildTemplateStack(LayerCanvas& canvas, IEBitmap photo, ReadyTemplate&& t, const PhotoPlace& place) {
  canvas.SetMouseInteract(miMoveLayers | miResizeLayers);
  // The layers above 0 go and layer 0's fields are reset. Its picture is
  // replaced by the ground at once: clearing the photo there first would
  // fill 24 megapixels for nothing.
  IEBitmap& ground = canvas.Layer(0)->Bitmap;
  ground.Allocate(1, 1, IEPixelFormat::ie24RGB);
  canvas.RemoveExtraLayers();
  // Layer 0: white ground of the template's size.
  ground.Allocate(t.picture.Width(), t.picture.Height(), IEPixelFormat::ie24RGB);
  ground.Fill(static_cast<double>(0xFFFFFF));
  // Layer 1: the photo. Drawn in 24 bits, so a grey or palette photo is
  // not converted again at every repaint while the user drags it.
  To24Bit(photo);
  canvas.AddLayer(std::move(photo));
  // Layer 2: the template, transparent in its window.
  canvas.AddLayer(std::move(t.picture));
  IELayer& tpl = canvas.CurrentLayer();
  tpl.Selectable = false;
  tpl.Locked = true;
  tpl.Opacity = 200;
  IELayer& ph = *canvas.Layer(1);
  ph.ClipToBase = true;
  ph.LayerX = place.x;
  ph.LayerY = place.y;
  ph.DisplayWidth = place.w;
  ph.DisplayHeight = place.h;
  // The ground is out of the mouse's reach too: a press beside the photo
  // would otherwise pick it up and drag the white away from under the card.
  IELayer& base = *canvas.Layer(0);
  base.Selectable = false;
  base.Locked = true;
  canvas.SetKeepLayerAspect(true);
  canvas.SelectLayer(1);
  canvas.Repaint();
}

bool MergeTemplateStack(LayerCanvas& canvas) {
  if (canvas.LayerCount() < 3) return false;
  IELayer& tpl = *canvas.Layer(canvas.LayerCount() - 1);
  const int opacity = tpl.Opacity;
  tpl.Opacity = 255;
  if (canvas.MergeAllLayers()) return true;
  tpl.Opacity = opacity;
  return false;
}

}  // namespace velmora
