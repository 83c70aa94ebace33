/*
 * Masks a photo. RunMask reads a mask file, stretches it to layer 0's size and turns it into that
 * layer's alpha. It can then add a soft black shadow, sized by MaskShadowFor from the photo's
 * sides, and flattens the layer onto white. Masks::Ok runs RunMask through the document and fits
 * the result to the window.
 */
#include "decor/Masks.h"

#include <cmath>

namespace velmora {

MaskShadow MaskShadowFor(int style, int W, int H) {
  MaskShadow s;
  if (style == 1) {
    // For a 1200 x 800 photo, 2000 / 120 = 16.67 gives radius 17 and offset 14. Style 2 gives
    // radius 22 with offset 0, and any other style leaves both at 0.
    s.radius = static_cast<int>(std::nearbyint((W + H) / 120.0));
    s.offset = static_cast<int>(std::nearbyint(0.8 * s.radius));
  } else if (style == 2) {
    s.radius = static_cast<int>(std::nearbyint((W + H) / 90.0));
  }
  return s;
}

std::string RunMask(LayerCanvas& canvas, const std::string& maskPath, int style) {
  if (maskPath.empty()) return "Please choose a mask.";
  OffscreenCanvas reader;
  if (IOResult r = reader.IO().LoadFromFile(maskPath); !r) return r.message;
  canvas.SelectLayer(0);
  IEBitmap& photo = canvas.Layer(0)->Bitmap;
  // The mask is stretched to the photo without keeping its proportions.
  ImageProc& maskProc = reader.Proc();
  maskProc.AutoUndo = false;
  maskProc.Resample(photo.Width(), photo.Height(), rfLinear);
  IEBitmap& mask = reader.CurrentBitmap();
  // Checked before AlphaFromMask touches the photo, so a failure up to here leaves layer 0's
  // pixels as they were.
  if (mask.Width() != photo.Width() || mask.Height() != photo.Height())
    return maskPath + ": the mask cannot be stretched to the photo's size.";
  if (!mask.ConvertFormat(IEPixelFormat::ie24RGB)) return maskPath + ": not enough memory for the mask.";
  AlphaFromMask(photo, mask);
  canvas.Repaint();
  const MaskShadow shadow = MaskShadowFor(style, photo.Width(), photo.Height());
  if (style == 1 || style == 2) canvas.Proc().AddSoftShadow(shadow.offset, shadow.offset, shadow.radius, true, clBlack, 100);
  canvas.Layer(0)->Bitmap.RemoveAlphaChannel(true, clWhite);
  canvas.Repaint();
  canvas.ImageChanged();
  return "";
}

bool Masks::Ok(const std::string& maskPath) {
  if (!doc_.ApplyOrTell("Mask", [&](LayerCanvas& c) { return RunMask(c, maskPath, style); })) return false;
  doc_.FitToWindow();
  return true;
}

void Masks::Cancel() { doc_.CancelLayered(); }

}  // namespace velmora
