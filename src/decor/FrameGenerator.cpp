/*
 * Builds a decorative frame around a photo from one square tile and commits it to layer 0.
 * FrameSizes turns the photo size, tile side and width percentage into a FrameGeometry.
 * BuildFrameCanvas draws the frame at tile scale from the tile and three reoriented copies, and
 * GenerateFrame stretches that canvas over the output and places the photo. RunFrameGenerator
 * reads the tile, adds an inner shadow to a copy of the photo when asked, and replaces layer 0
 * only after success. FrameGenerator wraps this in the document's guidance and undo name, and
 * stores Keep Proportions in the settings.
 */
#include "decor/FrameGenerator.h"

#include <cmath>

#include "document/Settings.h"

namespace velmora {

namespace {

// Rounds with the current floating-point rounding mode, which by default rounds to nearest with
// halves going to even.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// A strip of n tiles side by side (horizontal) or stacked (vertical).
Bitmap32 Strip(const Bitmap32& tile, int n, bool horizontal) {
  Bitmap32 strip;
  const int s = tile.Width();
  // n <= 0 or a failed allocation gives an empty strip, which Band then skips.
  if (n <= 0 || !strip.SetSize(horizontal ? n * s : s, horizontal ? s : n * s)) return strip;
  for (int i = 0; i < n; ++i) tile.DrawTo(strip, horizontal ? i * s : 0, horizontal ? 0 : i * s);
  return strip;
}

void Band(const Bitmap32& tile, int n, bool horizontal, Bitmap32& canvas, const Rect32& where) {
  const Bitmap32 strip = Strip(tile, n, horizontal);
  if (strip.Width() == 0) return;
  // The strip is stretched from its own size to fill `where`, so a rounded count of tiles covers
  // any band length.
  strip.StretchTo(canvas, where, Rect32{0, 0, strip.Width(), strip.Height()});
}

// One half of a corner cell at (ox, oy): the pixels for which `inHalf(j, i)`
// holds, taken from the same pixel of `tile`.
template <class Half>
void CornerHalf(const Bitmap32& tile, Bitmap32& canvas, int ox, int oy, Half inHalf) {
  // j is the column and i the row within the cell; the tile is read as square.
  const int s = tile.Width();
  for (int i = 0; i < s; ++i)
    for (int j = 0; j < s; ++j)
      if (inHalf(j, i)) canvas.Pixel(ox + j, oy + i) = tile.Pixel(j, i);
}

}  // namespace

bool FrameSizes(int PW, int PH, int s, int p, bool keep, FrameGeometry& g) {
  g = FrameGeometry{};
  if (PW <= 0 || PH <= 0 || s <= 0) return false;
  // The margin is p per cent of the photo width, rounded: PW = 1000 and p = 7 give 70.
  int W = Round(p / 100.0 * PW);
  int H = W;
  if (W <= 0) return false;
  if (!keep) {
    g.u = W;
    // The canvas is the result scaled by s / W, so one output margin of W equals one tile side.
    // With PW 1000, PH 800, s 50 and W 70, CW = round(50 / 70 * 1140) = 814 and CH = 671.
    g.CW = Round(static_cast<double>(s) / W * (PW + 2 * W));
    g.CH = Round(static_cast<double>(s) / W * (PH + 2 * W));
    g.resultW = PW + 2 * W;
    g.resultH = PH + 2 * W;
    g.photoX = g.photoY = W;
  } else {
    // H keeps the photo's aspect ratio: for 1000 x 800 with W = 70, H = round(70 / 1.25) = 56.
    H = Round(W / (static_cast<double>(PW) / PH));
    if (PW < PH) {
      // Portrait photos get narrower side margins, and the tile scale follows H. For 800 x 1000, W
      // = 56 becomes 43, H = round(43 / 0.8) = 54 and u = 54, giving an 886 x 1108 result.
      W = Round(W / 1.3);
      H = Round(W / (static_cast<double>(PW) / PH));
      if (W <= 0 || H <= 0) return false;
      g.u = H;
      g.CW = Round(static_cast<double>(s) / H * (PW + 2 * W));
      g.CH = Round(static_cast<double>(s) / H * (PH + 2 * H));
      g.resultW = PW + 2 * W;
      g.resultH = PH + 2 * H;
    } else {
      // Only H can round to 0 here, since W was already checked above.
      if (H <= 0) return false;
      g.u = W;
      g.CW = Round(static_cast<double>(s) / W * (PW + 2 * W));
      g.CH = Round(static_cast<double>(s) / W * (PH + 2 * H));
      // For a landscape photo, 1000 x 800 at 7% gives W 70, H 56, CW 814 and CH 651, with a 1138 x
      // 912 result.
      g.resultW = PW + 2 * W - 2;
      g.resultH = PH + 2 * H;
    }
    // With Keep Proportions the photo sits at (W - 1, H), for example (69, 56).
    g.photoX = W - 1;
    g.photoY = H;
  }
  g.W = W;
  g.H = H;
  // Tiles per strip: 814 / 50 rounds to nx = 16, and 671 / 50 rounds to ny = 13.
  g.nx = Round(static_cast<double>(g.CW) / s);
  g.ny = Round(static_cast<double>(g.CH) / s);
  return true;
}

// Flips the tile top to bottom: output row y takes source row s - 1 - y.
Bitmap32 MirroredTile(const Bitmap32& t) {
  Bitmap32 o;
  const int s = t.Width();
  if (!o.SetSize(s, s)) return o;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) o.Pixel(x, y) = t.Pixel(x, s - 1 - y);
  return o;
}

// Turns the tile clockwise: the source's top-left pixel ends up at the top right.
Bitmap32 ClockwiseTile(const Bitmap32& t) {
  Bitmap32 o;
  const int s = t.Width();
  if (!o.SetSize(s, s)) return o;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) o.Pixel(x, y) = t.Pixel(y, s - 1 - x);
  return o;
}

// Turns the tile counter-clockwise: the source's top-left pixel ends up at the bottom left.
Bitmap32 CounterClockwiseTile(const Bitmap32& t) {
  Bitmap32 o;
  const int s = t.Width();
  if (!o.SetSize(s, s)) return o;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) o.Pixel(x, y) = t.Pixel(s - 1 - y, x);
  return o;
}

bool BuildFrameCanvas(const Bitmap32& tile, const FrameGeometry& g, bool keep, Bitmap32& canvas) {
  const int s = tile.Width(), CW = g.CW, CH = g.CH;
  if (!canvas.SetSize(CW, CH)) return false;
  // With Keep Proportions the canvas starts transparent and is later blended over the photo.
  // Otherwise it is drawn opaque beneath the photo, which then covers the inside.
  canvas.Mode = keep ? Bitmap32::DrawMode::Blend : Bitmap32::DrawMode::Opaque;
  if (keep) canvas.Clear(Rgba{});
  // The corner cells need the whole cell inside the canvas.
  const bool corners = CW >= s && CH >= s;
  const Bitmap32 mirrored = MirroredTile(tile), clockwise = ClockwiseTile(tile), counter = CounterClockwiseTile(tile);
  // Each corner cell is split into two complementary halves, so every pixel comes from exactly one
  // band's tile. In the top-left cell of a 3-pixel tile, (2, 0) comes from the tile, (0, 2) from
  // the counter-clockwise copy, and the diagonal pixel (1, 1) from the tile.
  const auto diagonalUp = [](int j, int i) { return j >= i; };
  const auto belowDiagonal = [](int j, int i) { return j < i; };
  const auto antiUp = [s](int j, int i) { return i + j <= s - 1; };
  const auto antiDown = [s](int j, int i) { return i + j > s - 1; };

  // Bands run between the corner cells, from s to CW - s or CH - s, so they never overlap the
  // corners.
  Band(tile, g.nx, true, canvas, Rect32{s, 0, CW - s, s});
  if (corners) {
    CornerHalf(mirrored, canvas, CW - s, CH - s, belowDiagonal);
    CornerHalf(mirrored, canvas, 0, CH - s, antiDown);
  }
  Band(mirrored, g.nx, true, canvas, Rect32{s, CH - s, CW - s, CH});
  Band(clockwise, g.ny, false, canvas, Rect32{CW - s, s, CW, CH - s});
  if (corners) {
    CornerHalf(tile, canvas, CW - s, 0, antiUp);
    CornerHalf(clockwise, canvas, CW - s, 0, antiDown);
    CornerHalf(clockwise, canvas, CW - s, CH - s, diagonalUp);
  }
  Band(counter, g.ny, false, canvas, Rect32{0, s, s, CH - s});
  if (corners) {
    CornerHalf(counter, canvas, 0, 0, belowDiagonal);
    CornerHalf(counter, canvas, 0, CH - s, antiUp);
    CornerHalf(tile, canvas, 0, 0, diagonalUp);
  }
  return true;
}

std::string GenerateFrame(const IEBitmap& photo, const Bitmap32& tile, const FrameSettings& s, IEBitmap& result) {
  if (tile.Width() != tile.Height() || tile.Width() <= 0)
    return "The frame tile must be square; this one is " + std::to_string(tile.Width()) + " x " +
           std::to_string(tile.Height()) + " pixels.";
  FrameGeometry g;
  if (!FrameSizes(photo.Width(), photo.Height(), tile.Width(), s.width, s.keepProportions, g))
    return "The frame would be less than a pixel wide on this photo. Please choose a wider frame.";
  const std::string noMemory = "There is not enough memory to build this frame.";
  Bitmap32 canvas;
  if (!BuildFrameCanvas(tile, g, s.keepProportions, canvas)) return noMemory;
  // A conversion that comes back with the wrong width is reported as a memory shortage.
  Bitmap32 picture = Bitmap32::FromBitmap(photo);
  picture.Mode = Bitmap32::DrawMode::Opaque;
  Bitmap32 out;
  if (picture.Width() != photo.Width() || !out.SetSize(g.resultW, g.resultH)) return noMemory;
  const Rect32 all{0, 0, g.resultW, g.resultH}, whole{0, 0, g.CW, g.CH};
  // Without Keep Proportions the frame is drawn first, then the photo over its inside at (W, W).
  if (!s.keepProportions) {
    canvas.StretchTo(out, all, whole);
    picture.DrawTo(out, g.photoX, g.photoY);
  } else {
    // Opaque tile pixels cover the photo's outer rows; the untouched inside
    // of the canvas leaves it visible.
    picture.DrawTo(out, g.photoX, g.photoY);
    canvas.StretchTo(out, all, whole);
  }
  result = out.ToBitmap();
  // The width check catches a failed conversion back to IEBitmap.
  if (result.Width() != g.resultW) return noMemory;
  return "";
}

std::string RunFrameGenerator(LayerCanvas& canvas, const std::string& tilePath, const FrameSettings& s) {
  // The tile first: a file that cannot be read changes nothing.
  Bitmap32 tile;
  if (tilePath.empty()) return "Please choose a frame.";
  if (IOResult r = tile.LoadFromFile(tilePath); !r) return r.message;
  canvas.SelectLayer(0);
  IEBitmap& layer = canvas.Layer(0)->Bitmap;
  IEBitmap shadowed;
  const IEBitmap* photo = &layer;
  // The shadow goes on a copy, so layer 0 stays as it was if framing fails. Its size is the width
  // / 90, rounded, for example 10 on a 900-pixel photo.
  if (s.innerShadow && !s.keepProportions) {
    shadowed = layer;
    BitmapTarget target(shadowed);
    ImageProc proc(target);
    proc.AutoUndo = false;
    proc.AddInnerShadow(0, 0, std::nearbyint(shadowed.Width() / 90.0), clBlack);
    photo = &shadowed;
  }
  IEBitmap result;
  if (std::string error = GenerateFrame(*photo, tile, s, result); !error.empty()) return error;
  // Layer 0 changes only here, after every check has passed.
  layer = std::move(result);
  canvas.Repaint();
  canvas.ImageChanged();
  return "";
}

FrameGenerator::FrameGenerator(Document& doc, Settings& settings) : doc_(doc), conf_(settings) {
  // Keep Proportions starts from the stored SaveProp setting.
  this->settings.keepProportions = conf_.SaveProp;
}

void FrameGenerator::SetKeepProportions(bool keep) {
  settings.keepProportions = keep;
  conf_.SaveProp = keep;
}

bool FrameGenerator::Ok(const std::string& tilePath) {
  doc_.SetGuidance("Please wait...");
  // Pending events are processed before the long run so the wait message is painted first.
  doc_.UI().ProcessPendingEvents();
  // The lambda hands RunFrameGenerator's message back to ApplyOrTell; only a successful run is
  // fitted to the window.
  const bool done =
      doc_.ApplyOrTell(kUndoName, [&](LayerCanvas& c) { return RunFrameGenerator(c, tilePath, settings); });
  if (done) doc_.FitToWindow();
  // The mode's own guidance returns whether or not framing succeeded.
  doc_.SetGuidance(ModeGuidance(mdFrameGenerator));
  return done;
}

void FrameGenerator::Cancel() { doc_.CancelOnLayer0(); }

}  // namespace velmora
