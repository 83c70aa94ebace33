/*
 * Implements the Image menu's work as free functions over a LayerCanvas and its ImageProc. These
 * are the direct commands, the size check and resample for Resize, and the six Auto Enhance
 * variants with their thumbnails. Every chain returns an empty string when it ran and a message
 * when it refused. Sizes and radii are rounded with RoundEven. The thumbnails share one reduced
 * base picture, and each variant is applied to its own copy of that base.
 */
#include "tools/ImageChains.h"

#include <cmath>
#include <cstdint>

#include "document/files/ImageFile.h"
#include "imaging/GeometryDetail.h"

namespace velmora {

// The entries follow the enum order; Sharp and Blur are the only ones with refreshesEdit false.
const ImageCommandInfo kImageCommands[kImageCommandCount] = {
    {ImageCommand::Mirror, "Mirror", "Flip", true},         {ImageCommand::Vertical, "Vertical", "Flip", true},
    {ImageCommand::Grayscale, "Grayscale", "Grayscale", true}, {ImageCommand::Shadow, "Shadow", "Shadow", true},
    {ImageCommand::Sharp, "Sharp", "Sharp", false},          {ImageCommand::Blur, "Blur", "Blur", false},
};

const ImageCommandInfo& InfoOf(ImageCommand c) {
  for (const ImageCommandInfo& i : kImageCommands)
    if (i.command == c) return i;
  // Every enum value has an entry, so this fallback is reached only by a value outside the enum.
  return kImageCommands[0];
}

int RoundEven(double v) {
  // nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5 gives
  // 2 and 3.5 gives 4.
  const double r = std::nearbyint(v);
  // NaN fails every comparison, so it lands here with the low clamp.
  if (!(r > INT32_MIN)) return INT32_MIN;  // also NaN
  if (r >= INT32_MAX) return INT32_MAX;
  return static_cast<int>(r);
}

// For example, 3000 / 375 = 8 and 1000 / 375 ≈ 2.67 → 3, so narrow pictures get small radii or 0.
int BlurRadius(int width) { return RoundEven(width / 375.0); }
// For example, a 3000-pixel width gives 3000 / 70 ≈ 42.86 → 43, and the offset below is 0.8 × 43 =
// 34.4 → 34.
int ShadowRadius(int width) { return RoundEven(width / 70.0); }

std::string RunImageCommand(LayerCanvas& canvas, ImageCommand command) {
  ImageProc& proc = canvas.Proc();
  const int width = canvas.CurrentBitmap().Width();
  switch (command) {
    case ImageCommand::Mirror:
      proc.Flip(0);
      break;
    case ImageCommand::Vertical:
      proc.Flip(1);
      break;
    case ImageCommand::Grayscale:
      proc.ConvertToGray();
      break;
    case ImageCommand::Shadow: {
      const int r = ShadowRadius(width);
      const int offset = RoundEven(0.8 * r);
      proc.AddSoftShadow(offset, offset, r, true, 0x000000, 100);
      // The shadow and the margin it needed become part of an opaque photo
      // on a white ground, so nothing later sees through it.
      canvas.Layer(0)->Bitmap.RemoveAlphaChannel(true, 0xFFFFFF);
      canvas.Repaint();
      break;
    }
    case ImageCommand::Sharp:
      proc.Sharpen(10, 4);
      break;
    case ImageCommand::Blur:
      proc.Blur(BlurRadius(width));
      break;
  }
  // Each of these commands reports success; none refuses.
  return {};
}

// --- Resize ---------------------------------------------------------------------

const ResizeFilterItem kResizeFilters[kResizeFilterCount] = {
    {"Bilinear", rfBilinear}, {"Bicubic - optimal", rfBicubic}, {"Mitchell", rfMitchell}, {"Hermite", rfHermite},
    {"Bell", rfBell},         {"Spline", rfBSpline},            {"None - fast", rfNone},
};

int ResizeFilterIndex(const std::string& caption) {
  for (int i = 0; i < kResizeFilterCount; ++i)
    if (caption == kResizeFilters[i].caption) return i;
  return -1;
}

std::string CheckResizeSize(int width, int height) {
  const ImageLimits& limits = DefaultImageLimits();
  // The product is taken in 64 bits because width × height can overflow int, for example 50000 ×
  // 50000.
  const bool fits = width >= 1 && height >= 1 && width <= limits.maxSide && height <= limits.maxSide &&
                    static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= limits.maxPixels;
  if (fits) return {};
  return "Cannot resize the photo to " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels: the width and the height must be 1 to " + std::to_string(limits.maxSide) +
         " pixels and the picture at most " + std::to_string(limits.maxPixels / 1'000'000) + " megapixels.";
}

std::string ResizeChain(LayerCanvas& canvas, int width, int height, ResampleFilter filter) {
  // The refusal comes before Resample, so a refused size leaves the layer untouched.
  if (std::string refused = CheckResizeSize(width, height); !refused.empty()) return refused;
  canvas.Proc().Resample(width, height, filter);
  const IEBitmap& b = canvas.CurrentBitmap();
  // The processor leaves a picture alone when it cannot take the memory.
  if (b.Width() != width || b.Height() != height)
    return "Cannot resize the photo to " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels: there is not enough memory.";
  return {};
}

// --- Auto Enhance -----------------------------------------------------------------

const char* const kEnhanceLabels[kEnhanceCount] = {"Source image",       "Adjust saturation", "Adjust white balance",
                                                   "Adjust histogram",   "Adjust lightness",  "Complex enhancement"};

// Index 0, negative indices and indices of 6 or more all fall to the default branch and leave the
// picture unchanged.
void RunEnhancement(ImageProc& proc, int index) {
  switch (index) {
    case 1:
      proc.AdjustLumSatHistogram(0.7, 0.5);
      break;
    case 2:
      proc.WhiteBalance_AutoWhite();
      break;
    case 3:
      proc.HistAutoEqualize();
      break;
    case 4:
      proc.AutoImageEnhance3(80, 0.35);
      break;
    case 5:
      proc.WallisFilter(2, 2, 50, 50, 50, 10, 50, false);
      break;
    default:
      break;  // "Source image": the photo as it is
  }
}

std::string EnhanceChain(LayerCanvas& canvas, int index) {
  RunEnhancement(canvas.Proc(), index);
  return {};
}

IEBitmap EnhanceThumbnailBase(const IEBitmap& picture) {
  const bool landscape = picture.Width() >= picture.Height();
  // The longer side becomes 250 and -1 leaves the other to follow the proportions: 4000×3000 →
  // width 250, 3000×4000 → height 250; a square counts as landscape.
  const int newWidth = landscape ? kEnhanceThumbSide : -1, newHeight = landscape ? -1 : kEnhanceThumbSide;
  // A colour photo without transparency is reduced straight from itself:
  // the same pixels as the processor's Resample of a copy, without copying
  // a whole photo first.
  if (picture.PixelFormat() == IEPixelFormat::ie24RGB && !picture.HasAlphaChannel() && !picture.IsEmpty()) {
    int64_t w = 0, h = 0;
    geometry::ResampleTargetSize(picture.Width(), picture.Height(), newWidth, newHeight, w, h);
    IEBitmap thumb;
    // If the target is too large, the allocation fails or KernelResample fails, the code falls
    // through to the copying path below.
    if (w <= kMaxGeometrySide && h <= kMaxGeometrySide &&
        thumb.Allocate(static_cast<int>(w), static_cast<int>(h), IEPixelFormat::ie24RGB) &&
        geometry::KernelResample(picture, thumb, 3, rfLinear, {}))
      return thumb;
  }
  // Other pixel formats, pictures with alpha and empty pictures are copied whole and resampled
  // through a processor.
  IEBitmap thumb = picture;
  BitmapTarget target(thumb);
  ImageProc proc(target);
  proc.AutoUndo = false;  // a scratch picture: nothing to take back
  proc.Resample(newWidth, newHeight, rfLinear);
  return thumb;
}

void MakeEnhanceThumbnails(const IEBitmap& picture, const std::function<void(int, IEBitmap&&)>& ready) {
  // The base is reduced once; each variant then copies the small base instead of the full photo.
  const IEBitmap base = EnhanceThumbnailBase(picture);
  for (int k = 0; k < kEnhanceCount; ++k) {
    IEBitmap thumb = base;
    BitmapTarget target(thumb);
    ImageProc proc(target);
    proc.AutoUndo = false;
    RunEnhancement(proc, k);
    // The calls come in index order 0 to 5, and each thumbnail is moved out, so `ready` owns it.
    ready(k, std::move(thumb));
  }
}

}  // namespace velmora
