// A 32-bit RGBA picture for assembling generated frames: only what the
// frame generator needs. Pixels are read and written without clipping;
// rectangles are left, top, right, bottom with right and bottom excluded.
// Each picture has a draw mode that says how it lands on another: opaque
// (it replaces) or blend (source-over with its own alpha).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/files/ImageFile.h"
#include "imaging/IEBitmap.h"

namespace velmora {

struct Rgba {
  uint8_t b = 0, g = 0, r = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Rect32 {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

class Bitmap32 {
 public:
  enum class DrawMode { Opaque, Blend };

  Bitmap32() = default;
  // Reads a picture file: fully opaque unless it has an alpha channel of its
  // own. On failure the picture is left as it was.
  IOResult LoadFromFile(const std::string& path);
  // From a 24-bit picture (with its alpha channel when it has one).
  static Bitmap32 FromBitmap(const IEBitmap& picture);
  // A 24-bit picture of the colours; the alpha is dropped.
  IEBitmap ToBitmap() const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Each change of size leaves every pixel 0 (transparent black). False,
  // and an empty picture, when the memory cannot be had.
  bool SetSize(int width, int height);
  bool SetWidth(int width) { return SetSize(width, height_); }
  bool SetHeight(int height) { return SetSize(width_, height); }
  void Clear(Rgba c);

  Rgba& Pixel(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const Rgba& Pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Rgba* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  const Rgba* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

  DrawMode Mode = DrawMode::Opaque;

  // This whole picture onto `dest` with its top-left corner at (x, y), cut
  // to dest, in this picture's draw mode.
  void DrawTo(Bitmap32& dest, int x, int y) const;
  // The rectangle `src` of this picture stretched into `dst` of `dest`
  // with nearest-neighbour sampling, cut to dest, in this picture's mode.
  void StretchTo(Bitmap32& dest, const Rect32& dst, const Rect32& src) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rgba> pixels_;
};

}  // namespace velmora
