/*
 * Implements the RGBA picture as a row-major vector of width times height pixels. It converts to
 * and from 24-bit IEBitmap pictures and draws with nearest-neighbour sampling, either copying or
 * blending source-over. Loading builds a complete new picture and swaps it in only at the end, so
 * a failure leaves the old one. Drawing hands row ranges to ParallelRows, and each worker writes
 * only its own rows of the destination.
 */
#include "decor/Bitmap32.h"

#include <algorithm>
#include <new>

#include "imaging/Parallel.h"

namespace velmora {

namespace {

// Source-over with the source's alpha, rounded to nearest.
inline void Blend(const Rgba& s, Rgba& d) {
  // With s.r 200, a 128 and d.r 0, red becomes (25600 + 127) / 255 = 100. An opaque destination
  // stays opaque: 128 + (255 x 127 + 127) / 255 = 255.
  const unsigned a = s.a, na = 255 - a;
  d.r = static_cast<uint8_t>((s.r * a + d.r * na + 127) / 255);
  d.g = static_cast<uint8_t>((s.g * a + d.g * na + 127) / 255);
  d.b = static_cast<uint8_t>((s.b * a + d.b * na + 127) / 255);
  d.a = static_cast<uint8_t>(a + (d.a * na + 127) / 255);
}

}  // namespace

bool Bitmap32::SetSize(int width, int height) {
  // Negative sizes become 0, giving an empty picture.
  width = std::max(width, 0);
  height = std::max(height, 0);
  try {
    // The product is taken in size_t so large sizes do not overflow int; assign resets every pixel
    // to transparent black.
    pixels_.assign(static_cast<std::size_t>(width) * height, Rgba{});
  } catch (const std::bad_alloc&) {
    // Width and height are zeroed so they keep matching the emptied vector.
    pixels_.clear();
    width_ = height_ = 0;
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void Bitmap32::Clear(Rgba c) { std::fill(pixels_.begin(), pixels_.end(), c); }

Bitmap32 Bitmap32::FromBitmap(const IEBitmap& picture) {
  Bitmap32 out;
  if (!out.SetSize(picture.Width(), picture.Height())) return out;
  const IEBitmap* alpha = picture.AlphaChannelIfAny();
  for (int y = 0; y < out.height_; ++y) {
    Rgba* row = out.Row(y);
    // Without an alpha channel every pixel gets alpha 255.
    const uint8_t* a = alpha ? alpha->ScanLine(y) : nullptr;
    for (int x = 0; x < out.width_; ++x) {
      const IETriple& t = picture.Pixel24(x, y);
      row[x] = Rgba{t.b, t.g, t.r, a ? a[x] : uint8_t{255}};
    }
  }
  return out;
}

IOResult Bitmap32::LoadFromFile(const std::string& path) {
  IEBitmap picture;
  IOResult r = ReadImage(path, picture);
  if (!r) return r;
  // The alpha channel, when the file has one, stays with the picture.
  if (!picture.ConvertFormat(IEPixelFormat::ie24RGB)) {
    r.ok = false;
    r.message = path + ": not enough memory";
    return r;
  }
  Bitmap32 loaded = FromBitmap(picture);
  // FromBitmap returns an empty picture when its memory fails, which this width mismatch detects.
  if (loaded.Width() != picture.Width()) {
    r.ok = false;
    r.message = path + ": not enough memory";
    return r;
  }
  *this = std::move(loaded);
  return r;
}

IEBitmap Bitmap32::ToBitmap() const {
  IEBitmap out;
  // When allocation fails, an empty picture is returned.
  if (!out.Allocate(width_, height_, IEPixelFormat::ie24RGB)) return out;
  ParallelRows(0, height_, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const Rgba* s = Row(y);
      IETriple* d = reinterpret_cast<IETriple*>(out.ScanLine(y));
      for (int x = 0; x < width_; ++x) d[x] = IETriple{s[x].b, s[x].g, s[x].r};
    }
  });
  return out;
}

void Bitmap32::DrawTo(Bitmap32& dest, int x, int y) const {
  // With equal sizes, (2i + 1) x w / 2w is i, so each pixel maps to itself.
  StretchTo(dest, Rect32{x, y, x + width_, y + height_}, Rect32{0, 0, width_, height_});
}

void Bitmap32::StretchTo(Bitmap32& dest, const Rect32& dst, const Rect32& src) const {
  const int dw = dst.Width(), dh = dst.Height(), sw = src.Width(), sh = src.Height();
  // Empty rectangles draw nothing; the source rectangle is not clipped, so it must lie inside this
  // picture.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // Only the destination is cut to dest's bounds.
  const int x1 = std::max(dst.left, 0), x2 = std::min(dst.right, dest.width_);
  const int y1 = std::max(dst.top, 0), y2 = std::min(dst.bottom, dest.height_);
  if (x1 >= x2 || y1 >= y2) return;
  // Destination pixel i samples source pixel floor((i + 1/2) x sw / dw):
  // the source pixel under its centre.
  std::vector<int> columns(x2 - x1);
  // Columns are computed once and shared by all rows. With dw 4 and sw 2, pixels 0..3 sample 0, 0,
  // 1, 1; the arithmetic is 64-bit so large products cannot overflow.
  for (int x = x1; x < x2; ++x)
    columns[x - x1] = src.left + static_cast<int>((2 * int64_t(x - dst.left) + 1) * sw / (2 * int64_t(dw)));
  const bool blend = Mode == DrawMode::Blend;
  ParallelRows(y1, y2, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const int sy = src.top + static_cast<int>((2 * int64_t(y - dst.top) + 1) * sh / (2 * int64_t(dh)));
      const Rgba* s = Row(sy);
      Rgba* d = dest.Row(y);
      if (blend) {
        for (int x = x1; x < x2; ++x) {
          const Rgba& p = s[columns[x - x1]];
          // Fully opaque pixels are copied, fully transparent ones skipped, and only partial alpha
          // is blended.
          if (p.a == 255)
            d[x] = p;
          else if (p.a != 0)
            Blend(p, d[x]);
        }
      } else {
        for (int x = x1; x < x2; ++x) d[x] = s[columns[x - x1]];
      }
    }
  });
}

}  // namespace velmora
