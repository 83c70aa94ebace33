/*
 * Builds the bordered picture on the layer canvas. The texture is read first, so a bad file
 * changes nothing. The four margins come from the photo width, and the enlarged background is
 * allocated before any layer is added. The photo is copied into a new layer, and layer 0 becomes
 * the background, filled with a colour or a tiled texture. The photo layer is then placed at the
 * margins, shadowed if asked, and merged; when the merge fails, the saved photo is restored. Ok
 * fits the view to the window only after a successful apply.
 */
#include "decor/Borders.h"

#include <cmath>

#include "decor/Drawing.h"

namespace velmora {

// A 2000-pixel photo at position 30 gives 60000 / 400 = 150; the 64-bit product avoids overflow.
int BorderMargin(int photoWidth, int position) {
  const long long product = static_cast<long long>(photoWidth) * position;
  return static_cast<int>(std::nearbyint(product / 400.0));
}

namespace {

// A texture picture as 24-bit pixels.
IOResult ReadTexture(const std::string& path, IEBitmap& out) {
  IEBitmap picture;
  IOResult r = ReadImage(path, picture);
  if (!r) return r;
  if (!picture.ConvertFormat(IEPixelFormat::ie24RGB)) {
    r.ok = false;
    r.message = path + ": not enough memory for the texture";
    return r;
  }
  picture.RemoveAlphaChannel();
  out = std::move(picture);
  return r;
}

}  // namespace

std::string RunBorders(LayerCanvas& canvas, const BorderSettings& s, const std::string& texturePath) {
  IEBitmap texture;
  if (s.texture) {
    if (IOResult r = ReadTexture(texturePath, texture); !r) return r.message;
  }
  canvas.SelectLayer(0);
  // This copy is what restores layer 0 if merging fails.
  const IEBitmap photo = canvas.Layer(0)->Bitmap;
  const int PW = photo.Width(), PH = photo.Height();
  const int top = BorderMargin(PW, s.top), bottom = BorderMargin(PW, s.bottom);
  const int left = BorderMargin(PW, s.left), right = BorderMargin(PW, s.right);

  IEBitmap background;
  // Allocated before any layer is added, so this failure leaves the canvas untouched.
  if (!background.Allocate(PW + right + left, PH + top + bottom, IEPixelFormat::ie24RGB))
    return "There is not enough memory for borders this wide.";

  canvas.AddLayer(photo);
  IELayer& framed = canvas.CurrentLayer();
  if (s.whiteEdge) {
    const int n = static_cast<int>(std::nearbyint(framed.Bitmap.Width() / 800.0));
    ThickOutline(framed.Bitmap, 0, 0, PW, framed.Bitmap.Height(), n, CreateRGB(255, 255, 255));
  }
  // The index is kept so the photo layer can be found again after layer 0 is selected.
  const int photoLayer = canvas.CurrentLayerIndex();

  canvas.SelectLayer(0);
  canvas.Layer(0)->Bitmap = std::move(background);
  if (!s.texture) {
    canvas.Proc().Fill(TripleToPacked(ColorToTriple(s.colour)));
  } else {
    TileTexture(texture, canvas.Layer(0)->Bitmap);
    if (s.blurBackground) canvas.Proc().Blur(canvas.Layer(0)->Bitmap.Width() / 300.0);
  }

  IELayer& layer = *canvas.Layer(photoLayer);
  layer.LayerX = left;
  layer.LayerY = top;
  if (s.style == 1 || s.style == 2) {
    canvas.SelectLayer(photoLayer);
    const double sum = layer.Bitmap.Width() + layer.Bitmap.Height();
    // A 1200 by 800 photo gives r 17, offset 14 and back 51 for style 1; for style 2 it gives r
    // 25, offset 0 and back 62.
    const int r = static_cast<int>(std::nearbyint(sum / (s.style == 1 ? 120.0 : 80.0)));
    const int offset = s.style == 1 ? static_cast<int>(std::nearbyint(0.8 * r)) : 0;
    canvas.Proc().AddSoftShadow(offset, offset, r, true, clBlack, 100);
    const int back = s.style == 1 ? 3 * r : static_cast<int>(std::nearbyint(2.5 * r));
    layer.LayerX = left - back;
    layer.LayerY = top - back;
  }
  if (!canvas.MergeAllLayers()) {
    // The layers added here are removed and the photo returned to layer 0.
    canvas.RemoveExtraLayers();
    canvas.SelectLayer(0);
    canvas.Layer(0)->Bitmap = photo;
    return "The bordered picture would be too large.";
  }
  IELayer& base = *canvas.Layer(0);
  // The merged result is locked and cannot be selected or boxed.
  base.ShowBox = false;
  base.Selectable = false;
  base.Locked = true;
  canvas.Repaint();
  return "";
}

bool Borders::Ok() {
  BorderSettings s = settings;
  // The fallback changes only a local copy, so the stored settings still ask for a texture.
  if (s.texture && texturePath.empty()) {
    doc_.UI().ShowMessage("The Textures folder holds no texture; the solid colour is used instead.",
                          MessageKind::Information);
    s.texture = false;
  }
  if (!doc_.ApplyOrTell("Borders", [&](LayerCanvas& c) { return RunBorders(c, s, texturePath); })) return false;
  doc_.FitToWindow();
  return true;
}

void Borders::Cancel() { doc_.CancelLayered(); }

}  // namespace velmora
