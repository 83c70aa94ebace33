/*
 * Provides pixel-drawing helpers for IEBitmap pictures: rectangle outlines clipped to the picture,
 * and a tile repeated across a target with its rows split over threads.
 */
#include "decor/Drawing.h"

#include <algorithm>
#include <cstring>

#include "imaging/Parallel.h"

namespace velmora {

void OutlineRect(IEBitmap& b, int x1, int y1, int x2, int y2, IETriple c) {
  // An empty or inverted rectangle draws nothing. For example, (0, 0, 3, 2) sets rows 0 and 1
  // across their full width, plus columns 0 and 2.
  if (x2 <= x1 || y2 <= y1) return;
  const int W = b.Width(), H = b.Height();
  auto put = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < W && y < H) b.Pixel24(x, y) = c;
  };
  for (int x = x1; x < x2; ++x) {
    put(x, y1);
    put(x, y2 - 1);
  }
  for (int y = y1; y < y2; ++y) {
    put(x1, y);
    put(x2 - 1, y);
  }
}

void ThickOutline(IEBitmap& b, int x1, int y1, int x2, int y2, int n, IETriple c) {
  // Each inner rectangle shrinks by one pixel per side. Once a rectangle turns empty, OutlineRect
  // stops drawing it.
  for (int i = 0; i <= n; ++i) OutlineRect(b, x1 + i, y1 + i, x2 - i, y2 - i, c);
}

void TileTexture(const IEBitmap& tile, IEBitmap& target) {
  const int tw = tile.Width(), th = tile.Height();
  if (tw <= 0 || th <= 0 || tile.PixelFormat() != IEPixelFormat::ie24RGB ||
      target.PixelFormat() != IEPixelFormat::ie24RGB)
    return;
  const int W = target.Width();
  // Each worker writes only its own rows, reading tile row y mod th.
  ParallelRows(0, target.Height(), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const uint8_t* src = tile.ScanLine(y % th);
      uint8_t* dst = target.ScanLine(y);
      // The last copy in each row is cut short: with W = 10 and tw = 4, the copies are 4, 4 and 2
      // pixels wide.
      for (int x = 0; x < W; x += tw) std::memcpy(dst + 3 * x, src, 3 * std::min(tw, W - x));
    }
  });
}

}  // namespace velmora
