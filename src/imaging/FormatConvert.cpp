/*
 * Converts pixels between bitmap formats and counts grey levels. ConvertPixels first fills an
 * 8-bit palette destination with a fixed 3-3-2 palette. It then takes one of four direct loops for
 * common format pairs. Otherwise it sends each pixel through Read, which decodes any handled
 * format to a 16-bit-per-channel Rgb16, and Write, which encodes that into the destination format,
 * with Lab pixels passing through the sRGB and CIE Lab helpers. GreyHistogram splits the rows into
 * parallel chunks, turns each row into grey levels with GreyLevels, and merges the per-chunk
 * tables at the end.
 */
#include "imaging/FormatConvert.h"

#include "imaging/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmora {

namespace {

using F = IEPixelFormat;

// One pixel on its way between formats.
struct Rgb16 {
  // Each field spans 0..65535, and 8-bit sources are widened by To16 so that 255 becomes 65535.
  uint16_t r, g, b;
};

// Rounds to nearest: 65535 gives 255 and 32768 gives 8388607 / 65535 = 128. To16 multiplies by
// 257, so To8(To16(v)) returns v for every byte.
inline uint8_t To8(uint16_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); }
inline uint16_t To16(uint8_t v) { return static_cast<uint16_t>(v * 257u); }

// sRGB <-> CIE L*a*b* (D65), bytes: L scaled to 0..255, a and b offset by 128.
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Gamma(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }
// Below the 216/24389 threshold both functions use the linear segment of the Lab curve instead of
// the cube or cube root.
double LabF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16) / 116; }
double LabFInv(double t) { return t * t * t > 216.0 / 24389.0 ? t * t * t : (116 * t - 16) / (24389.0 / 27.0); }
// The D65 white point divides x, y and z, so sRGB white gives 1 for all three.
constexpr double Xn = 0.95047, Yn = 1.0, Zn = 1.08883;

// Rounds first and then clamps, so -3 gives 0 and 300.4 gives 255.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

void RgbToLab(uint8_t r8, uint8_t g8, uint8_t b8, uint8_t* out) {
  const double r = Linear(r8 / 255.0), g = Linear(g8 / 255.0), b = Linear(b8 / 255.0);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / Xn;
  const double y = (0.2126 * r + 0.7152 * g + 0.0722 * b) / Yn;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / Zn;
  const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  // L* of 0..100 is stretched to 0..255: white has fy = 1, so L* = 100 gives 255. a* and b* clamp
  // to -128..127 before the +128 offset.
  out[0] = Clamp8((116 * fy - 16) * 255 / 100);
  out[1] = Clamp8(500 * (fx - fy) + 128);
  out[2] = Clamp8(200 * (fy - fz) + 128);
}

// Linear values outside 0..1, meaning Lab colours that sRGB cannot show, are clamped before gamma.
// The result passes through a byte, so each channel has only 256 levels.
Rgb16 LabToRgb(const uint8_t* in) {
  const double L = in[0] * 100.0 / 255, a = in[1] - 128.0, bb = in[2] - 128.0;
  const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - bb / 200;
  const double x = LabFInv(fx) * Xn, y = LabFInv(fy) * Yn, z = LabFInv(fz) * Zn;
  const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
  const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
  const double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
  auto c = [](double v) { return To16(Clamp8(Gamma(std::clamp(v, 0.0, 1.0)) * 255)); };
  return {c(r), c(g), c(b)};
}

Rgb16 Read(const IEBitmap& bmp, const uint8_t* row, int x) {
  switch (bmp.PixelFormat()) {
    case F::ie1g: {
      // Bit 7 of each byte is the leftmost of its eight pixels, and a set bit reads as white.
      const uint16_t v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 65535 : 0;
      return {v, v, v};
    }
    case F::ie8p: {
      const IETriple t = bmp.Palette()[row[x]];
      return {To16(t.r), To16(t.g), To16(t.b)};
    }
    case F::ie8g:
      return {To16(row[x]), To16(row[x]), To16(row[x])};
    case F::ie16g: {
      uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      return {v, v, v};
    }
    case F::ie24RGB:
      // Bytes are stored blue, green, red.
      return {To16(row[3 * x + 2]), To16(row[3 * x + 1]), To16(row[3 * x])};
    case F::ie32f: {
      float f;
      std::memcpy(&f, row + 4 * x, 4);
      // NaN becomes 0, and values outside 0..1 are clamped before scaling to 16 bits.
      const double c = std::isnan(f) ? 0.0 : std::clamp(static_cast<double>(f), 0.0, 1.0);
      const uint16_t v = static_cast<uint16_t>(std::nearbyint(c * 65535));
      return {v, v, v};
    }
    case F::ieCMYK: {
      const uint8_t* p = row + 4 * x;
      // Each channel is 255 minus its ink plus black, floored at 0: an ink of 100 with a black of
      // 200 gives 0.
      auto ch = [&](int c) { return To16(static_cast<uint8_t>(255 - std::min(255, c + p[3]))); };
      return {ch(p[0]), ch(p[1]), ch(p[2])};
    }
    case F::ieRGB48: {
      uint16_t w[3];
      std::memcpy(w, row + 6 * x, 6);
      // Words are stored blue, green, red, and memcpy copies them so the row needs no 2-byte
      // alignment.
      return {w[2], w[1], w[0]};
    }
    case F::ieCIELab:
      return LabToRgb(row + 3 * x);
    case F::ie32RGB:
      // The fourth byte is ignored.
      return {To16(row[4 * x + 2]), To16(row[4 * x + 1]), To16(row[4 * x])};
    default:
      // Formats not listed read as black.
      return {0, 0, 0};
  }
}

// Every channel is reduced to 8 bits first. Only the 16-bit grey, float and 48-bit cases use the
// 16-bit values directly.
void Write(IEBitmap& bmp, uint8_t* row, int x, Rgb16 c) {
  const uint8_t r = To8(c.r), g = To8(c.g), b = To8(c.b);
  switch (bmp.PixelFormat()) {
    case F::ie1g: {
      const bool white = GreyLevel(r, g, b) >= 128;
      const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
      // Only this pixel's bit changes, so the other seven pixels in the byte keep their values.
      row[x >> 3] = white ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
      break;
    }
    case F::ie8p:  // 3-3-2 levels, matching the palette set up by ConvertPixels
      // The top 3 bits of red go to bits 7-5, green's top 3 to bits 4-2 and blue's top 2 to bits
      // 1-0. For example, r=255, g=128, b=64 gives 0xE0|0x10|0x01 = 0xF1.
      row[x] = static_cast<uint8_t>((r & 0xE0) | ((g & 0xE0) >> 3) | (b >> 6));
      break;
    case F::ie8g:
      row[x] = static_cast<uint8_t>(GreyLevel(r, g, b));
      break;
    case F::ie16g: {
      // The weights sum to 100, so white stays 65535, and 65535 * 100 fits in 32 bits.
      const uint16_t v = static_cast<uint16_t>((c.r * 21u + c.g * 71u + c.b * 8u) / 100u);
      std::memcpy(row + 2 * x, &v, 2);
      break;
    }
    case F::ie24RGB:
      row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
      break;
    case F::ie32f: {
      const float f = static_cast<float>((c.r * 21.0 + c.g * 71.0 + c.b * 8.0) / 100.0 / 65535.0);
      std::memcpy(row + 4 * x, &f, 4);
      break;
    }
    case F::ieCMYK: {
      const uint8_t cc = 255 - r, mm = 255 - g, yy = 255 - b;
      // The ink shared by all three moves to black: white gives 0,0,0,0 and pure red gives
      // 0,255,255,0.
      const uint8_t k = std::min({cc, mm, yy});
      uint8_t* p = row + 4 * x;
      p[0] = cc - k, p[1] = mm - k, p[2] = yy - k, p[3] = k;
      break;
    }
    case F::ieRGB48: {
      const uint16_t w[3] = {c.b, c.g, c.r};
      std::memcpy(row + 6 * x, w, 6);
      break;
    }
    case F::ieCIELab:
      RgbToLab(r, g, b, row + 3 * x);
      break;
    case F::ie32RGB: {
      uint8_t* p = row + 4 * x;
      // The fourth byte is written as 0.
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Only the overlap of the two sizes is converted, and destination pixels outside it keep their
// values.
void ConvertPixels(const IEBitmap& src, IEBitmap& dst) {
  const int w = std::min(src.Width(), dst.Width());
  const int h = std::min(src.Height(), dst.Height());
  // The palette is filled before any branch and is skipped when dst has no palette. Index 0xF1
  // decodes to red 7 → 255, green 4 → 145 and blue 1 → 85.
  if (dst.PixelFormat() == F::ie8p && dst.Palette()) {
    for (int i = 0; i < 256; ++i) {
      const int r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
      dst.Palette()[i] = IETriple{static_cast<uint8_t>(b * 255 / 3), static_cast<uint8_t>(g * 255 / 7),
                                  static_cast<uint8_t>(r * 255 / 7)};
    }
  }
  // Common paths, exact and fast.
  if (src.PixelFormat() == F::ie8g && dst.PixelFormat() == F::ie24RGB) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
    }
    return;
  }
  if (src.PixelFormat() == F::ie1g && (dst.PixelFormat() == F::ie8g || dst.PixelFormat() == F::ie24RGB)) {
    const int n = dst.PixelFormat() == F::ie8g ? 1 : 3;
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      // Sets n bytes per pixel to 255 or 0.
      for (int x = 0; x < w; ++x) std::memset(d + n * x, ((s[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0, n);
    }
    return;
  }
  if (src.PixelFormat() == F::ie24RGB && dst.PixelFormat() == F::ie8g) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      // Source bytes are passed as red, green, blue, the reverse of their blue-first storage.
      for (int x = 0; x < w; ++x) d[x] = static_cast<uint8_t>(GreyLevel(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
    }
    return;
  }
  if (src.PixelFormat() == F::ie8g && dst.PixelFormat() == F::ie1g) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      // The whole row, padding included, is cleared before bits are set, unlike Write, which keeps
      // the bits it does not touch.
      std::memset(d, 0, dst.RowLen());
      for (int x = 0; x < w; ++x)
        if (s[x] >= 128) d[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = dst.ScanLine(y);
    // All other pairs, same-format pairs included, go through Rgb16.
    for (int x = 0; x < w; ++x) Write(dst, d, x, Read(src, s, x));
  }
}

// target_clones builds an AVX2 and a default version and picks one for the CPU at run time. bgr is
// read as three bytes per pixel, blue first, and must not overlap out.
__attribute__((target_clones("avx2", "default"))) void GreyLevels(const uint8_t* __restrict bgr,
                                                                   uint8_t* __restrict out, int n) {
  // 255 x (21 + 71 + 8) fits in 16 bits, where the division by 100 is a
  // multiplication of vector lanes.
  for (int x = 0; x < n; ++x) {
    // Blue, green and red are weighted 8, 71 and 21, so white gives 25500 / 100 = 255.
    const uint16_t v = static_cast<uint16_t>(bgr[3 * x] * 8 + bgr[3 * x + 1] * 71 + bgr[3 * x + 2] * 21);
    out[x] = static_cast<uint8_t>(v / 100);
  }
}

std::array<uint64_t, 256> GreyHistogram(const IEBitmap& bmp) {
  const int width = bmp.Width(), height = bmp.Height();
  // Each chunk owns one entry of partial, so threads never share counts, and the entries are
  // summed after ParallelChunks returns.
  const int chunks = ParallelChunkCount(height);
  std::vector<std::array<uint64_t, 256>> partial(chunks);
  ParallelChunks(height, chunks, [&](int c, int y0, int y1) {
    // Four tables counted in turn: neighbouring pixels of a photo often
    // share a level, and one table would make each count wait for the last.
    std::vector<uint32_t> counts(4 * 256, 0);
    // This buffer is reused for every row of the chunk.
    std::vector<uint8_t> levels(width);
    auto& h = partial[c];
    h.fill(0);
    auto flush = [&] {
      for (int i = 0; i < 256; ++i) {
        // Folds the four tables into the chunk's 64-bit table and zeroes them for further
        // counting.
        h[i] += uint64_t{counts[i]} + counts[256 + i] + counts[512 + i] + counts[768 + i];
        counts[i] = counts[256 + i] = counts[512 + i] = counts[768 + i] = 0;
      }
    };
    uint64_t counted = 0;  // since the last flush, so no 32-bit count wraps
    for (int y = y0; y < y1; ++y) {
      GreyLevels(bmp.ScanLine(y), levels.data(), width);
      int x = 0;
      for (; x + 4 <= width; x += 4) {
        ++counts[levels[x]];
        ++counts[256 + levels[x + 1]];
        ++counts[512 + levels[x + 2]];
        ++counts[768 + levels[x + 3]];
      }
      // The 0 to 3 leftover pixels go to the first table.
      for (; x < width; ++x) ++counts[levels[x]];
      counted += static_cast<uint64_t>(width);
      // Before the last row, counted was at most 2^31, and one row adds less than 2^31, so no
      // 32-bit entry can pass 2^32 - 1.
      if (counted > (uint64_t{1} << 31)) flush(), counted = 0;
    }
    // Adds the rows counted since the last threshold flush.
    flush();
  });
  std::array<uint64_t, 256> h{};
  for (const auto& q : partial)
    for (int i = 0; i < 256; ++i) h[i] += q[i];
  return h;
}

}  // namespace velmora
