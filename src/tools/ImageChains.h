// The chains of the "Image" menu as plain functions over the canvas, so the
// window and velmora-batch run exactly the same work. Each returns "" when
// it ran, or the reason it did not (then the canvas is as it was found).
#pragma once

#include <functional>
#include <string>

#include "document/canvas/LayerCanvas.h"
#include "imaging/Geometry.h"
#include "imaging/IEBitmap.h"
#include "imaging/ImageProc.h"

namespace velmora {

// The commands that run without a dialog.
enum class ImageCommand { Mirror, Vertical, Grayscale, Shadow, Sharp, Blur };

struct ImageCommandInfo {
  ImageCommand command;
  const char* caption;    // the menu item
  const char* undoName;   // "Undo " + this
  bool refreshesEdit;     // the Edit preview follows the result
};
constexpr int kImageCommandCount = 6;
extern const ImageCommandInfo kImageCommands[kImageCommandCount];
const ImageCommandInfo& InfoOf(ImageCommand c);

// Round to nearest, halves to even, as every rounding of this menu.
int RoundEven(double v);
// Radius of "Blur" and of "Shadow" for a layer `width` pixels wide.
int BlurRadius(int width);
int ShadowRadius(int width);

// Runs `command` on the canvas's current layer.
std::string RunImageCommand(LayerCanvas& canvas, ImageCommand command);

// --- Resize --------------------------------------------------------------------
struct ResizeFilterItem {
  const char* caption;
  ResampleFilter filter;
};
constexpr int kResizeFilterCount = 7;
extern const ResizeFilterItem kResizeFilters[kResizeFilterCount];
// The index of a filter caption, or -1.
int ResizeFilterIndex(const std::string& caption);

// "" when width x height is a picture Velmora can hold; otherwise the
// message that refuses it.
std::string CheckResizeSize(int width, int height);
// Resamples the current layer to width x height with `filter`.
std::string ResizeChain(LayerCanvas& canvas, int width, int height, ResampleFilter filter);

// --- Auto Enhance ----------------------------------------------------------------
constexpr int kEnhanceCount = 6;
extern const char* const kEnhanceLabels[kEnhanceCount];
// The longer side of the dialog's thumbnails.
constexpr int kEnhanceThumbSide = 250;
// Runs enhancement `index` through `proc` (0 and indices out of range:
// nothing).
void RunEnhancement(ImageProc& proc, int index);
// Runs enhancement `index` on the canvas's current layer.
std::string EnhanceChain(LayerCanvas& canvas, int index);
// The reduced copy of `picture` the thumbnails start from: its longer side
// 250 pixels, proportions kept.
IEBitmap EnhanceThumbnailBase(const IEBitmap& picture);
// The six thumbnails of `picture` in grid order; `ready` is called with each
// as soon as it is made, so a dialog can show it while the others are made.
void MakeEnhanceThumbnails(const IEBitmap& picture, const std::function<void(int index, IEBitmap&& thumb)>& ready);

}  // namespace velmora
