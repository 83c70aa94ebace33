/*
 * Holds a stack of layers over one picture, the view that scrolls and zooms it, a selection mask,
 * and the reader and writer of the current layer's bitmap. Layer 0 is the base. RenderStack draws
 * every layer bottom to top over the background colour, both for the screen through RenderView and
 * for MergeAllLayers, which folds the stack back into layer 0. Most operations act on the current
 * layer, so adding, removing or merging layers also moves current_. Changes are reported through
 * optional callbacks, each skipped while unset.
 */
#include "document/canvas/LayerCanvas.h"

#include <algorithm>
#include <cmath>

#include "document/canvas/MaskOps.h"
#include "document/canvas/StackRenderer.h"
#include "imaging/FormatConvert.h"

namespace velmora {

using F = IEPixelFormat;

void IELayer::Reset() {
  // Puts the placement, the display size and the flags back to their defaults; the bitmap itself
  // is left as it is.
  LayerX = LayerY = 0;
  DisplayWidth = DisplayHeight = 0;
  Visible = true;
  ShowBox = true;
  Opacity = 255;
  ClipToBase = false;
  Locked = false;
  Selectable = true;
}

// ---------------------------------------------------------------------------
// Reader and writer

IOResult CanvasIO::LoadFromFile(const std::string& path) {
  IEBitmap picture;
  PhotoMetadata metadata;
  // Decoding goes into local objects, so a failed read leaves the current bitmap and the metadata
  // as they were.
  IOResult r = ReadImage(path, picture, metadata);
  if (!r) return r;
  // Only the current layer's bitmap is replaced; the other layers and every layer's position are
  // kept.
  canvas_->CurrentBitmap() = std::move(picture);
  Metadata = std::move(metadata);
  canvas_->Repaint();
  canvas_->ImageChanged();
  return r;
}

IOResult CanvasIO::SaveToFile(const std::string& path) const {
  SaveParams params = Params;
  // Empty metadata is not passed at all. The pointer refers to this object's Metadata and is used
  // only during WriteImage.
  if (!Metadata.Empty()) params.metadata = &Metadata;
  return WriteImage(path, canvas_->CurrentBitmap(), params);
}

// ---------------------------------------------------------------------------
// Layer stack

LayerCanvas::LayerCanvas() {
  // The stack starts with one layer, and neither RemoveLayer nor the RemoveExtraLayers pair goes
  // below one, so layers_[0] always exists.
  layers_.push_back(std::make_unique<IELayer>());
  Blank();
}

LayerCanvas::~LayerCanvas() = default;

IEBitmap& LayerCanvas::LayerBitmap(int index) {
  // An out-of-range index is clamped rather than refused: -3 gives layer 0's bitmap, and 7 with
  // three layers gives layer 2's.
  return layers_[std::clamp(index, 0, LayerCount() - 1)]->Bitmap;
}

IELayer* LayerCanvas::Layer(int i) {
  // Unlike LayerBitmap, an index outside the stack gives nullptr.
  return i >= 0 && i < LayerCount() ? layers_[i].get() : nullptr;
}

const IELayer* LayerCanvas::Layer(int i) const {
  return i >= 0 && i < LayerCount() ? layers_[i].get() : nullptr;
}

void LayerCanvas::SelectLayer(int i) {
  // An out-of-range index, or the index of the current layer, does nothing.
  if (i < 0 || i >= LayerCount() || i == current_) return;
  while (i > 0 && !layers_[i]->Selectable) --i;
  // The loop above walks down to the nearest selectable layer, and layer 0 is taken in any case:
  // with layers 2 and 3 not selectable, SelectLayer(3) makes layer 1 current.
  current_ = i;
  Repaint();
}

void LayerCanvas::FillWithBackground(IEBitmap& bmp) const {
  if (bmp.IsEmpty()) return;
  const IETriple t = ColorToTriple(background_);
  switch (bmp.PixelFormat()) {
    case F::ie8g:
      // Grey bitmaps take the background's grey level. 1-bit ones take 1 when that level is 128 or
      // more, else 0. Every other format is filled with the colour value itself.
      bmp.Fill(GreyLevel(t.r, t.g, t.b));
      break;
    case F::ie1g:
      bmp.Fill(GreyLevel(t.r, t.g, t.b) >= 128 ? 1 : 0);
      break;
    default:
      bmp.Fill(static_cast<double>(TripleToColor(t)));
      break;
  }
}

int LayerCanvas::AddLayer() {
  const IEBitmap& cur = CurrentBitmap();
  auto layer = std::make_unique<IELayer>();
  // The new layer copies the current bitmap's size and pixel format, and its 256-entry palette
  // when both bitmaps have one.
  layer->Bitmap.Allocate(cur.Width(), cur.Height(), cur.PixelFormat());
  if (cur.Palette() && layer->Bitmap.Palette())
    std::copy(cur.Palette(), cur.Palette() + 256, layer->Bitmap.Palette());
  layers_.push_back(std::move(layer));
  // current_ must point at the new layer before ClearCurrentLayer, which fills the current layer;
  // done the other way round, it would wipe the layer that was current.
  current_ = LayerCount() - 1;
  ClearCurrentLayer();
  return current_;
}

int LayerCanvas::AddLayer(IEBitmap bitmap) {
  auto layer = std::make_unique<IELayer>();
  // The given bitmap is kept as it is, without being filled with the background.
  layer->Bitmap = std::move(bitmap);
  layers_.push_back(std::move(layer));
  current_ = LayerCount() - 1;
  Repaint();
  return current_;
}

void LayerCanvas::RemoveLayer(int i) {
  // The last remaining layer is never removed, and an index outside the stack does nothing.
  if (LayerCount() < 2 || i < 0 || i >= LayerCount()) return;
  layers_.erase(layers_.begin() + i);
  // Removing the current layer makes the one that moved into its place current, or the new top
  // when it was the top. Removing a layer below shifts current_ down so the same layer stays
  // current: with current 2, removing layer 0 leaves current at 1.
  if (i == current_)
    current_ = std::min(i, LayerCount() - 1);
  else if (i < current_)
    --current_;
  Repaint();
}

void LayerCanvas::RemoveExtraLayersKeepingPixels() {
  // Layers are dropped from the top down. Layer 0 keeps its pixels but gets its placement and
  // flags reset; with only one layer the loop does not run, and nothing is reset.
  while (LayerCount() > 1) {
    layers_.pop_back();
    current_ = 0;
    layers_[0]->Reset();
  }
  current_ = 0;
}

void LayerCanvas::RemoveExtraLayers() {
  // Unlike the pixel-keeping variant, this then fills layer 0 with the background, since current_
  // is 0 by then.
  RemoveExtraLayersKeepingPixels();
  ClearCurrentLayer();
}

bool LayerCanvas::MergeAllLayers() {
  // Origin at (0, 0): parts of layers at negative positions are lost.
  const IELayer& base = *layers_[0];
  // The result reaches from the origin to the farthest right and bottom edge of layer 0 and of
  // every layer not clipped to it, computed in 64 bits. Layer 0 of 800×600 at (0, 0) and a 200×200
  // layer at (700, 500) give 900×700.
  int64_t right = static_cast<int64_t>(base.LayerX) + base.DrawWidth();
  int64_t bottom = static_cast<int64_t>(base.LayerY) + base.DrawHeight();
  for (const auto& l : layers_) {
    if (l->ClipToBase) continue;
    right = std::max(right, static_cast<int64_t>(l->LayerX) + l->DrawWidth());
    bottom = std::max(bottom, static_cast<int64_t>(l->LayerY) + l->DrawHeight());
  }
  // The result is at least 1×1, even when every layer lies left of or above the origin.
  right = std::max<int64_t>(right, 1);
  bottom = std::max<int64_t>(bottom, 1);
  const ImageLimits& limits = DefaultImageLimits();
  // When the size exceeds the image limits, the result is false and the stack is unchanged.
  if (right > limits.maxSide || bottom > limits.maxSide ||
      static_cast<uint64_t>(right) * static_cast<uint64_t>(bottom) > limits.maxPixels)
    return false;
  // Layer 0 opaque at the origin at its own size, and the result no larger:
  // each row of the result starts as the same row of layer 0 copied, so the
  // stack is drawn straight into it (no second picture of that size).
  const IEBitmap& b = base.Bitmap;
  const bool inPlace = base.Visible && base.Opacity >= 255 && base.LayerX == 0 && base.LayerY == 0 &&
                       b.PixelFormat() == F::ie24RGB && !b.HasAlphaChannel() && !b.IsEmpty() &&
                       base.DrawWidth() == b.Width() && base.DrawHeight() == b.Height() && right == b.Width() &&
                       bottom == b.Height();
  if (inPlace) {
    // The stack is drawn at zoom 100 from (0, 0) into layer 0's own bitmap, and then the other
    // layers are dropped.
    RenderStack(LayerPointers(), background_, 100, 0, 0, layers_[0]->Bitmap);
    RemoveExtraLayersKeepingPixels();
  } else {
    IEBitmap merged;
    // A failed allocation also returns false with the stack unchanged.
    if (!merged.Allocate(static_cast<int>(right), static_cast<int>(bottom), F::ie24RGB)) return false;
    RenderStack(LayerPointers(), background_, 100, 0, 0, merged);
    // Layer 0 would be filled with Background here and overwritten at once:
    // only the result is kept.
    RemoveExtraLayersKeepingPixels();
    layers_[0]->Bitmap = std::move(merged);
  }
  Repaint();
  return true;
}

void LayerCanvas::ClearCurrentLayer() {
  IEBitmap& bmp = CurrentBitmap();
  // The layer gets the background colour in its own format, and any alpha channel is removed.
  FillWithBackground(bmp);
  bmp.RemoveAlphaChannel();
  Repaint();
}

void LayerCanvas::Blank() {
  IEBitmap& bmp = CurrentBitmap();
  // The current format is kept, and a bitmap with no format yet becomes 24-bit RGB. The 1×1 result
  // is what IsEmpty counts as empty, and the metadata of the last picture read is dropped with it.
  const F format = bmp.PixelFormat() == F::ieNone ? F::ie24RGB : bmp.PixelFormat();
  bmp.Allocate(1, 1, format);
  FillWithBackground(bmp);
  io_.Metadata.Clear();
  Repaint();
}

bool LayerCanvas::IsEmpty() const {
  const IEBitmap& bmp = CurrentBitmap();
  // The picture is empty only when both sides are below 2: the 1×1 picture of Blank counts, but
  // 1×5 does not.
  return bmp.Width() < 2 && bmp.Height() < 2;
}

ImageProc& LayerCanvas::Proc() {
  // The processor is created on first use with the canvas's background; SetBackground keeps it in
  // step from then on.
  if (!proc_) {
    proc_ = std::make_unique<ImageProc>(*this);
    proc_->Background = background_;
  }
  return *proc_;
}

void LayerCanvas::SetBackground(Color c) {
  background_ = c;
  // Rotation corners and cropped-away pixels take the canvas's colour.
  if (proc_) proc_->Background = c;
  Repaint();
}

std::vector<const IELayer*> LayerCanvas::LayerPointers() const {
  // These are non-owning pointers, bottom layer first; they stay valid only while no layer is
  // added or removed.
  std::vector<const IELayer*> v;
  v.reserve(layers_.size());
  for (const auto& l : layers_) v.push_back(l.get());
  return v;
}

// ---------------------------------------------------------------------------
// View

namespace {

// A double as an int64, held far from the type's limits so that sums of a
// few such values never overflow.
int64_t SafeInt64(double v) {
  constexpr double kLimit = 4.0e18;
  // NaN fails both comparisons and ends at the lower limit. The bound of 4e18 leaves room to add a
  // few such values within int64.
  if (!(v > -kLimit)) return static_cast<int64_t>(-kLimit);
  if (!(v < kLimit)) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(v);
}

}  // namespace

int64_t LayerCanvas::ViewToImage(int64_t v, double zoom) {
  // Gives the image pixel under the centre of view pixel v. At zoom 200, view pixels 0 and 1 give
  // image 0 (0.25 and 0.75 floored), and view pixel 2 gives 1.
  return SafeInt64(std::floor((static_cast<double>(v) + 0.5) * 100 / zoom));
}

int64_t LayerCanvas::ImageToView(int64_t i, double zoom) {
  // Aims for the first view pixel whose centre falls on image pixel i or beyond. At zoom 200, i =
  // 1 guesses ceil(1.5) = 2; ViewToImage(2) is 1 and ViewToImage(1) is 0, so both loops keep 2.
  int64_t v = SafeInt64(std::ceil(static_cast<double>(i) * zoom / 100 - 0.5));
  // The guess is off by one at most where rounding bites; settle it on the
  // very function the drawing uses.
  for (int k = 0; k < 4 && ViewToImage(v, zoom) < i; ++k) ++v;
  for (int k = 0; k < 4 && ViewToImage(v - 1, zoom) >= i; ++k) --v;
  return v;
}

void LayerCanvas::ViewChanged(ViewChangeKind kind) {
  if (OnViewChange) OnViewChange(kind);
}

void LayerCanvas::SetZoom(double zoom) {
  // Zero, negative, NaN and infinite zooms are ignored, as is the current zoom, so no repaint or
  // Zoom event fires for them.
  if (!(zoom > 0) || !std::isfinite(zoom) || zoom == zoom_) return;
  zoom_ = zoom;
  // The scroll position is clamped before repainting, so the frame is drawn from a position within
  // range.
  ClampView();
  Repaint();
  ViewChanged(ViewChangeKind::Zoom);
}

double LayerCanvas::OptimalZoom() const {
  const int w = ImageWidth(), h = ImageHeight();
  if (w <= 0 || h <= 0) return 100;
  // Gives the percentage at which the whole picture fits the control, set by the tighter side:
  // 2000×1000 in a 1000×800 control gives min(0.8, 0.5) × 100 = 50. An empty picture gives 100.
  return 100 * std::min(static_cast<double>(ControlHeight()) / h, static_cast<double>(ControlWidth()) / w);
}

void LayerCanvas::Fit() {
  const int w = ImageWidth(), h = ImageHeight();
  // Fit uses the viewport, not the control size, and does nothing until both the picture and the
  // viewport have a size.
  if (w <= 0 || h <= 0 || viewportW_ <= 0 || viewportH_ <= 0) return;
  SetZoom(100 * std::min(static_cast<double>(viewportW_) / w, static_cast<double>(viewportH_) / h));
}

void LayerCanvas::SetViewportSize(int width, int height) {
  // Negative sizes count as 0.
  viewportW_ = std::max(width, 0);
  viewportH_ = std::max(height, 0);
  ClampView();
}

void LayerCanvas::SetControlSize(int width, int height) {
  controlW_ = std::max(width, 0);
  // The control size is only stored; no clamping or repaint follows.
  controlH_ = std::max(height, 0);
}

void LayerCanvas::ClampView() {
  // Scrolling ranges from 0 to the extent less the viewport, and is held at 0 when the extent fits
  // in the viewport.
  viewX_ = std::clamp<int64_t>(viewX_, 0, std::max<int64_t>(ExtentWidth() - viewportW_, 0));
  viewY_ = std::clamp<int64_t>(viewY_, 0, std::max<int64_t>(ExtentHeight() - viewportH_, 0));
}

void LayerCanvas::SetViewXY(int64_t x, int64_t y) {
  const int64_t ox = viewX_, oy = viewY_;
  viewX_ = x, viewY_ = y;
  ClampView();
  // Events fire only when a real change is left after clamping, so a scroll past the edge that
  // ends where it started is silent.
  if (viewX_ == ox && viewY_ == oy) return;
  Repaint();
  ViewChanged(ViewChangeKind::Scroll);
}

int64_t LayerCanvas::OriginX() const {
  const int64_t extent = ExtentWidth();
  // A picture narrower than the viewport is centred by a negative origin: an extent of 600 in a
  // viewport of 1000 gives -200. An odd gap rounds toward zero, so an extent of 601 gives -199.
  return extent > viewportW_ ? viewX_ : -((viewportW_ - extent) / 2);
}

int64_t LayerCanvas::OriginY() const {
  const int64_t extent = ExtentHeight();
  return extent > viewportH_ ? viewY_ : -((viewportH_ - extent) / 2);
}

void LayerCanvas::LayerScreenRect(int index, int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) const {
  const IELayer* l = Layer(index);
  if (!l) {
    // An index outside the stack gives an empty rectangle at 0.
    x1 = y1 = x2 = y2 = 0;
    return;
  }
  x1 = ImageToScreenX(l->LayerX);
  y1 = ImageToScreenY(l->LayerY);
  // The right and bottom edges are mapped from the first pixel past the layer.
  x2 = ImageToScreenX(static_cast<int64_t>(l->LayerX) + l->DrawWidth());
  y2 = ImageToScreenY(static_cast<int64_t>(l->LayerY) + l->DrawHeight());
}

bool LayerCanvas::ImageToLayerBitmap(int index, int64_t ix, int64_t iy, int& bx, int& by) const {
  const IELayer* l = Layer(index);
  if (!l || l->Bitmap.IsEmpty()) return false;
  const int64_t dx = ix - l->LayerX, dy = iy - l->LayerY;
  const int64_t dw = l->DrawWidth(), dh = l->DrawHeight();
  // The result is false outside the layer's drawn rectangle; inside it, LayerSourceIndex maps the
  // drawn position onto the bitmap's own size.
  if (dx < 0 || dy < 0 || dx >= dw || dy >= dh) return false;
  bx = LayerSourceIndex(dx, l->Bitmap.Width(), dw);
  by = LayerSourceIndex(dy, l->Bitmap.Height(), dh);
  return true;
}

// The origin comes from OriginX and OriginY, so a picture smaller than the viewport is drawn
// centred.
void LayerCanvas::RenderView(IEBitmap& dest) const { Render(dest, zoom_, OriginX(), OriginY()); }

void LayerCanvas::Render(IEBitmap& dest, double zoom, int64_t viewX, int64_t viewY) const {
  RenderStack(LayerPointers(), background_, zoom, viewX, viewY, dest);
}

int LayerCanvas::LayerAt(int64_t ix, int64_t iy) const {
  // Layers are searched from the top down, so the topmost hit wins; -1 means no layer was hit.
  for (int i = LayerCount() - 1; i >= 0; --i) {
    const IELayer& l = *layers_[i];
    if (!l.Visible || !l.Selectable) continue;
    int bx, by;
    if (!ImageToLayerBitmap(i, ix, iy, bx, by)) continue;
    // A pixel with alpha 0 is passed over, so the layer below is tried, unless
    // iesoSelectTranspLayers is set.
    if (l.Bitmap.HasAlphaChannel() && !(selectionOptions_ & iesoSelectTranspLayers) && l.Bitmap.Alpha(bx, by) == 0)
      continue;
    return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Selection

void LayerCanvas::EnsureMaskSize() {
  const IEBitmap& bmp = CurrentBitmap();
  // The mask follows the current bitmap's size and keeps its depth.
  if (mask_.Width() != bmp.Width() || mask_.Height() != bmp.Height())
    mask_.Allocate(bmp.Width(), bmp.Height(), mask_.Depth());
}

void LayerCanvas::SelectRect(int x1, int y1, int x2, int y2) { SelectRectShaped(x1, y1, x2, y2, aspectRatio_); }

void LayerCanvas::SelectRectWithRatio(int x1, int y1, int x2, int y2, double ratio) {
  SelectRectShaped(x1, y1, x2, y2, ratio);
}

void LayerCanvas::SelectRectShaped(int x1, int y1, int x2, int y2, double ratio) {
  // A rectangle of zero width or height leaves the old selection as it was.
  if (x1 == x2 || y1 == y2) return;
  const IEBitmap& bmp = CurrentBitmap();
  const int W = bmp.Width(), H = bmp.Height();
  int64_t ax1 = x1, ay1 = y1, ax2 = x2, ay2 = y2;
  // A ratio of 0 or below leaves the rectangle as drawn.
  if (ratio > 0) {
    // The height follows the width. A rectangle drawn upwards grows
    // upwards and is pulled in at the first row as one drawn downwards is
    // at the last.
    const int64_t down = ay2 > ay1 ? 1 : -1;
    const double width = std::fabs(static_cast<double>(ax2 - ax1));
    const double h = std::nearbyint(width * ratio);
    // limit is the number of rows left from the start row in the drawing direction. When the
    // wanted height exceeds it, the height is cut to it and the width shrunk to match: with H =
    // 100, a drag from (10, 80) to (50, 90) at ratio 1 wants 40 rows, gets 20, and ends at (30,
    // 100).
    const double limit = down > 0 ? static_cast<double>(H - ay1) : static_cast<double>(ay1);
    if (h > limit) {
      const int64_t across = ax2 > ax1 ? 1 : -1;
      const double pulled = std::nearbyint(std::max(limit, 0.0) / ratio);
      ay2 = ay1 + down * SafeInt64(std::max(limit, 0.0));
      ax2 = ax1 + across * SafeInt64(pulled);
    } else {
      ay2 = ay1 + down * SafeInt64(h);
    }
  }
  if (ax1 > ax2) std::swap(ax1, ax2);
  if (ay1 > ay2) std::swap(ay1, ay2);
  // After ordering, the start corner is kept inside the bitmap, and the end, which is exclusive,
  // may reach W or H. MaskSelectOnly takes inclusive corners, hence the -1.
  ax1 = std::clamp<int64_t>(ax1, 0, std::max(W - 1, 0));
  ay1 = std::clamp<int64_t>(ay1, 0, std::max(H - 1, 0));
  ax2 = std::clamp<int64_t>(ax2, 0, W);
  ay2 = std::clamp<int64_t>(ay2, 0, H);
  EnsureMaskSize();
  MaskSelectOnly(mask_, static_cast<int>(ax1), static_cast<int>(ay1), static_cast<int>(ax2) - 1,
                 static_cast<int>(ay2) - 1);
  // selRect_ keeps the exclusive rectangle only when the mask selects something.
  if (mask_.IsEmpty())
    selRect_.reset();
  else
    selRect_ = PixelRect{static_cast<int>(ax1), static_cast<int>(ay1), static_cast<int>(ax2), static_cast<int>(ay2)};
  Repaint();
}

void LayerCanvas::Deselect() {
  mask_.Clear();
  selRect_.reset();
  Repaint();
}

void LayerCanvas::InvertSelection() {
  if (mask_.IsEmpty()) return;
  // Inverting a full mask would select nothing, so it deselects instead. Any other inversion drops
  // selRect_, since the result is no longer the rectangle that was drawn.
  if (mask_.Full()) {
    Deselect();
    return;
  }
  MaskInvert(mask_);
  selRect_.reset();
  Repaint();
}

void LayerCanvas::SelectionMaskDepth(int depth) {
  // Only depths 1 and 8 are accepted. A change of depth reallocates the mask at the current
  // bitmap's size and forgets selRect_.
  if ((depth != 1 && depth != 8) || depth == mask_.Depth()) return;
  const IEBitmap& bmp = CurrentBitmap();
  mask_.Allocate(bmp.Width(), bmp.Height(), depth);
  selRect_.reset();
  Repaint();
}

void LayerCanvas::FeatherSelection(double radius) {
  // Feathering needs an 8-bit mask that selects something and a radius above 0; NaN is refused
  // too.
  if (mask_.IsEmpty() || mask_.Depth() != 8 || !(radius > 0)) return;
  FeatherMask(mask_, radius);
  selRect_.reset();
  Repaint();
}

void LayerCanvas::SetSelectionAspectRatio(double ratio) {
  aspectRatio_ = ratio;
  // Any nonzero ratio, negative included, turns iesoSizeable on; 0 turns it off.
  if (ratio != 0)
    selectionOptions_ |= iesoSizeable;
  else
    selectionOptions_ &= ~static_cast<unsigned>(iesoSizeable);
}

void LayerCanvas::SetSelectionOptions(unsigned options) {
  // This replaces the whole set of flags rather than adding to it, as SetMouseInteract does for
  // its set.
  selectionOptions_ = options;
  Repaint();
}

void LayerCanvas::SetMouseInteract(unsigned set) {
  mouseInteract_ = set;
  Repaint();
}

// ---------------------------------------------------------------------------
// ProcTarget

const IEMask* LayerCanvas::Selection() const {
  if (mask_.IsEmpty()) return nullptr;
  // A mask made for a bitmap of another size (another layer, a picture read
  // since) says nothing about this one.
  const IEBitmap& bmp = CurrentBitmap();
  // A mask whose size differs from the current bitmap is reported as no selection, though it is
  // kept.
  if (mask_.Width() != bmp.Width() || mask_.Height() != bmp.Height()) return nullptr;
  return &mask_;
}

void LayerCanvas::Repaint() {
  // Each notifier does nothing while its callback is unset, so the canvas runs with none of them
  // connected.
  if (OnRepaint) OnRepaint();
}

void LayerCanvas::ImageChanged() {
  if (OnImageChange) OnImageChange();
}

void LayerCanvas::Progress(int percent) {
  if (OnProgress) OnProgress(percent);
}

void LayerCanvas::FinishWork() {
  if (OnFinishWork) OnFinishWork();
}

void LayerCanvas::UndoSaved() {
  if (OnSaveUndo) OnSaveUndo();
}

}  // namespace velmora
