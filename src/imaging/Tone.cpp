// Colour and tone operations: point operations that map every pixel on its
// own, mostly through lookup tables built once per call.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/Color.h"
#include "imaging/ColourCache.h"
#include "imaging/FormatConvert.h"
#include "imaging/ImageProc.h"
#include "imaging/Parallel.h"
#include "imaging/Rounding.h"

namespace velmora {

using F = IEPixelFormat;

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Maps the three channels of every pixel of rows [y1, y2), columns
// [x1, x2) through one table per channel.
void MapChannels(Work& w, const uint8_t* tb, const uint8_t* tg, const uint8_t* tr,
                 const std::function<void(int)>& progress) {
  IEBitmap& bmp = *w.bitmap;
  ParallelRows(
      w.y1, w.y2,
      [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
          // Pixels are three bytes, so the row pointer starts at 3 * x1. Byte 0 of each pixel goes
          // through tb, byte 1 through tg and byte 2 through tr.
          uint8_t* p = bmp.ScanLine(y) + 3 * w.x1;
          for (int x = w.x1; x < w.x2; ++x, p += 3) {
            p[0] = tb[p[0]];
            p[1] = tg[p[1]];
            p[2] = tr[p[2]];
          }
        }
      },
      progress);
}

}  // namespace

// ---------------------------------------------------------------------------

void ImageProc::AdjustBrightnessContrastSaturation(int brightness, int contrast, int saturation) {
  Work w;
  if (!BeginOperation("AdjustBrightnessContrastSaturation", {F::ie24RGB}, w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty()) {
    // Parameters far outside -100..100 are not rejected; 64-bit sums keep
    // the formulas exact until their results are clamped.
    const int64_t bf = static_cast<int64_t>(std::trunc((brightness / 100.0 + 1) * 256));
    const int64_t sf = static_cast<int64_t>(std::trunc((saturation / 100.0 + 1) * 256));
    // At 100 the secant below would be taken at π/2, where the cosine is zero, so 100 is treated
    // as 99.
    if (contrast == 100) contrast = 99;
    // Contrast 0 gives k = 1. Contrast 50 gives 1/cos(π/4) ≈ 1.414, and contrast -50 gives
    // cos(0.7854) ≈ 0.707, which flattens the tones.
    const double k = contrast > 0 ? 1 / std::cos(contrast * M_PI / 200) : std::cos(contrast * 0.015708);

    std::array<uint8_t, 256> ct;
    // Values are stretched around the fixed pivot 170. With k ≈ 1.414, input 100 becomes (100 -
    // 170) * 1.414 + 170 ≈ 71.
    for (int i = 0; i < 256; ++i) ct[i] = RoundByte((i - 170) * k + 170);
    std::array<uint8_t, 256> bt;
    for (int j = 0; j < 256; ++j) {
      // Brightness is applied before contrast, so bt is ct after the brightness step. With bf =
      // 384 and j = 100, g = (384 * 99 + 256) / 256 = 149. With bf = 256, g = j.
      const int64_t g = (bf * (j - 1) + 256) / 256;
      bt[j] = ct[std::clamp<int64_t>(g, 0, 255)];
    }
    std::array<int64_t, 256> st;
    // st[l] is the channel value scaled by the saturation factor. With sf = 256, st[l] = l + 1.
    for (int l = 0; l < 256; ++l) st[l] = sf * (l + 1) / 256;
    std::array<int64_t, 766> d;
    // The index s is the sum of a pixel's three bytes (0..765), and s / 3 is their mean. Each
    // channel becomes mean - st[mean] + st[channel], so saturation moves channels away from the
    // mean. With sf = 256, d = -1 and the result is the channel itself.
    for (int s = 0; s < 766; ++s) d[s] = s / 3 - st[s / 3];
    const int height = bmp.Height(), width = bmp.Width();
    // y is counted from row 0 of the whole bitmap, because both passes below walk every row and
    // every column rather than the rectangle in w.
    auto progress = [&](int y) { Progress(static_cast<int>(std::trunc(static_cast<double>(y) / height * 100))); };

    // In this range every index fits in int. Any ds + st value lies within ±(255 + 2048 + 2048),
    // so the 32-bit copies of the tables and a single lookup table can stand in for the 64-bit
    // clamp.
    if (sf >= -2048 && sf <= 2048) {
      // |ST| <= 2048 and |D| <= 2048 + 255: one table does the clamp and BT.
      constexpr int kReach = 2048 + 255 + 2048;
      std::vector<uint8_t> outTable(2 * kReach + 1);
      // Each entry is bt of the value clamped to 0..255, so one lookup both clamps and applies
      // brightness and contrast.
      for (int v = -kReach; v <= kReach; ++v) outTable[v + kReach] = bt[Clamp255(v)];
      // out points at the entry for 0, so negative indices down to -kReach are valid.
      const uint8_t* out = outTable.data() + kReach;
      std::array<int, 256> st32;
      std::array<int, 766> d32;
      for (int i = 0; i < 256; ++i) st32[i] = static_cast<int>(st[i]);
      for (int i = 0; i < 766; ++i) d32[i] = static_cast<int>(d[i]);
      ParallelRows(
          0, height,
          [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
              uint8_t* p = bmp.ScanLine(y);
              for (int x = 0; x < width; ++x, p += 3) {
                // A sum of three bytes is at most 765, the last entry of d.
                const int ds = d32[p[0] + p[1] + p[2]];
                p[0] = out[ds + st32[p[0]]];
                p[1] = out[ds + st32[p[1]]];
                p[2] = out[ds + st32[p[2]]];
              }
            }
          },
          progress);
    } else {
      // Factors beyond ±2048 could push indices past the table, so this path clamps each 64-bit
      // value directly.
      ParallelRows(
          0, height,
          [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
              uint8_t* p = bmp.ScanLine(y);
              for (int x = 0; x < width; ++x, p += 3) {
                const int64_t ds = d[p[0] + p[1] + p[2]];
                for (int c = 0; c < 3; ++c) p[c] = bt[std::clamp<int64_t>(ds + st[p[c]], 0, 255)];
              }
            }
          },
          progress);
    }
  }
  // EndOperation follows every BeginOperation that succeeded, also when the bitmap was empty or
  // not 24-bit and nothing was changed.
  EndOperation(w);
}

void ImageProc::Contrast(int amount) {
  Work w;
  if (!BeginOperation(Label("Contrast", {amount}), {F::ie24RGB}, w)) return;
  if (w.bitmap->PixelFormat() == F::ie24RGB && !w.bitmap->IsEmpty()) {
    // The means are those of the layer's whole picture, also when a
    // selection limits the change.
    const IEBitmap& whole = canvas_->LayerBitmap(canvas_->CurrentLayerIndex());
    // Each row's means (sum div width) on its own, then their sum.
    std::vector<std::array<int64_t, 3>> rowMeans(static_cast<std::size_t>(whole.Height()));
    // rowMeans is indexed by row, so each worker writes only the rows it was given and needs no
    // lock.
    ParallelRows(0, whole.Height(), [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        const uint8_t* p = whole.ScanLine(y);
        int64_t row[3] = {0, 0, 0};
        for (int x = 0; x < whole.Width(); ++x, p += 3) {
          row[0] += p[0];
          row[1] += p[1];
          row[2] += p[2];
        }
        // Each row's mean is truncated before the sum. For example, a row of 10, 11, 11 over width
        // 3 gives 32 / 3 = 10.
        for (int c = 0; c < 3; ++c) rowMeans[y][c] = row[c] / whole.Width();
      }
    });
    int64_t sum[3] = {0, 0, 0};
    for (const auto& m : rowMeans)
      for (int c = 0; c < 3; ++c) sum[c] += m[c];
    // f is the stretch factor in 1/65536 units. Amount 0 gives 65536 (no change); 10 gives 131072
    // (double); -25 gives (1 - 5/10) * 65536 = 32768 (half); -100 gives 0, which turns every value
    // into the mean.
    const int64_t f = amount < 0 ? static_cast<int64_t>(std::trunc((1 - std::sqrt(-static_cast<double>(amount)) / 10) * 65536))
                                 : static_cast<int64_t>(std::trunc((amount / 10.0 + 1) * 65536));
    uint8_t t[3][256];
    for (int c = 0; c < 3; ++c) {
      const int64_t m = sum[c] / whole.Height();
      // Each channel is stretched around its own mean m and then clamped. With m = 100 and f =
      // 131072, input 150 gives 200 and input 30 gives -40, which becomes 0.
      for (int i = 0; i < 256; ++i) t[c][i] = static_cast<uint8_t>(std::clamp<int64_t>((i - m) * f / 65536 + m, 0, 255));
    }
    // Only the rectangle in w is changed, even though the means came from the whole layer.
    MapChannels(w, t[0], t[1], t[2], [&](int y) { RowProgress(w, y); });
  }
  EndOperation(w);
}

void ImageProc::IntensityRGBall(int r, int g, int b) {
  Work w;
  if (!BeginOperation(Label("IntensityRGBall", {r, g, b}), {F::ie24RGB}, w)) return;
  if (w.bitmap->PixelFormat() == F::ie24RGB && !w.bitmap->IsEmpty()) {
    uint8_t tr[256], tg[256], tb[256];
    for (int i = 0; i < 256; ++i) {
      // The sum is taken in 64 bits, so offsets near the int limits cannot overflow before the
      // clamp. For example, 250 + 10 gives 255.
      tr[i] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{i} + r, 0, 255));
      tg[i] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{i} + g, 0, 255));
      tb[i] = static_cast<uint8_t>(std::clamp<int64_t>(int64_t{i} + b, 0, 255));
    }
    // The tables are passed blue first to match the byte order MapChannels expects.
    MapChannels(w, tb, tg, tr, [&](int y) { RowProgress(w, y); });
  }
  EndOperation(w);
}

void ImageProc::HSLvar(int hue, int saturation, int lightness) {
  Work w;
  if (!BeginOperation(Label("HSLvar", {hue, saturation, lightness}), {F::ie24RGB}, w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty()) {
    const double dh = hue / 360.0, ds = saturation / 100.0, dl = lightness / 100.0;
    ParallelRows(
        w.y1, w.y2,
        [&](int begin, int end) {
          // Each worker has its own cache, sized from the pixel count of its rows, so workers
          // share no cache state.
          ColourCache cache(static_cast<uint64_t>(end - begin) * static_cast<uint64_t>(w.x2 - w.x1));
          for (int y = begin; y < end; ++y) {
            // p is indexed by the absolute x, so columns x1..x2 of the row are addressed directly.
            IETriple* p = reinterpret_cast<IETriple*>(bmp.ScanLine(y));
            for (int x = w.x1; x < w.x2; ++x)
              p[x] = cache.Get(p[x], [&](IETriple in) {
                double h, s, l;
                RGBToHSL(in, h, s, l);
                // The offsets are added in HSL units: hue / 360, and saturation and lightness /
                // 100. For example, hue 90 adds 0.25.
                return HSLToRGB(h + dh, s + ds, l + dl);
              });
          }
        },
        [&](int y) { RowProgress(w, y); });
  }
  EndOperation(w);
}

void ImageProc::Colorize(int hue, int saturation, double luminosity) {
  Work w;
  if (!BeginOperation("Colorize", {F::ie24RGB}, w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty()) {
    // One step of 360 handles the common range. For example, -30 becomes 330, and 725 becomes 365
    // here and then 5 in the next line.
    if (hue < 0)
      hue += 360;
    else if (hue > 359)
      hue -= 360;
    // Far-off values are wrapped the rest of the way rather than leaving
    // the six sectors.
    hue = ((hue % 360) + 360) % 360;
    const int s = std::clamp(saturation, 0, 99);
    // The tint depends on the weighted sum shifted right by 8 alone (0..99):
    // one entry per level.
    IETriple tint[100];
    for (int y = 0; y < 100; ++y) {
      // The tint's value level is luminosity times the grey level, truncated; NaN counts as 0, and
      // the result is clamped to 0..99. For example, luminosity 0.5 at level 37 gives 18.
      const double lv = std::trunc(luminosity * y);
      const int v = static_cast<int>(std::clamp(std::isnan(lv) ? 0.0 : lv, 0.0, 99.0));
      // The values stay within 0..99, as bytes.
      int r, g, b;
      HSVToRGBInt(hue, s, v, 99, r, g, b);
      // The 0..99 channels are scaled to bytes, so 99 becomes 255. The triple is stored blue
      // first.
      tint[y] = IETriple{RoundByte(b / 99.0 * 255), RoundByte(g / 99.0 * 255), RoundByte(r / 99.0 * 255)};
    }
    const int height = bmp.Height(), width = bmp.Width();
    ParallelRows(
        0, height,
        [&](int begin, int end) {
          for (int y = begin; y < end; ++y) {
            IETriple* p = reinterpret_cast<IETriple*>(bmp.ScanLine(y));
            // The weights add up to 100, so even white gives (255 * 100) >> 8 = 99 and stays
            // inside the table. This pass covers every pixel of the bitmap, not just w's
            // rectangle.
            for (int x = 0; x < width; ++x) p[x] = tint[(p[x].r * 21 + p[x].g * 71 + p[x].b * 8) >> 8];
          }
        },
        [&](int y) { Progress(static_cast<int>(std::trunc(100.0 / height * y))); });
  }
  EndOperation(w);
}

void ImageProc::ConvertToGray() {
  Work w;
  // Any format is accepted for the operation, but only 24-bit pixels are converted; other bitmaps
  // are left as they are.
  if (!BeginOperation("ConvertToGray", FormatSet::Any(), w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty()) {
    ParallelRows(
        w.y1, w.y2,
        [&](int begin, int end) {
          for (int y = begin; y < end; ++y) {
            uint8_t* p = bmp.ScanLine(y) + 3 * w.x1;
            for (int x = w.x1; x < w.x2; ++x, p += 3) {
              // The bytes are passed to GreyLevel in the order 2, 1, 0.
              const uint8_t v = static_cast<uint8_t>(GreyLevel(p[2], p[1], p[0]));
              p[0] = p[1] = p[2] = v;
            }
          }
        },
        [&](int y) { RowProgress(w, y); });
  }
  EndOperation(w);
}

void ImageProc::Negative() {
  Work w;
  if (!BeginOperation("Negative", FormatSet::Any(), w)) return;
  IEBitmap& bmp = *w.bitmap;
  const F fmt = bmp.PixelFormat();
  if (!bmp.IsEmpty()) {
    ParallelRows(
        w.y1, w.y2,
        [&](int begin, int end) {
          for (int y = begin; y < end; ++y) {
            uint8_t* row = bmp.ScanLine(y);
            switch (fmt) {
              case F::ie1g:
                // Bits are counted from the high bit of each byte. For example, x = 10 flips mask
                // 0x20 in byte 1.
                for (int x = w.x1; x < w.x2; ++x) row[x >> 3] ^= static_cast<uint8_t>(0x80 >> (x & 7));
                break;
              case F::ie8p:
              case F::ie8g:
              case F::ie24RGB:
              case F::ieCMYK:
              case F::ieCIELab:
              case F::ie32RGB: {
                const int bytes = BitsPerPixel(fmt) / 8;
                uint8_t* p = row + static_cast<std::size_t>(w.x1) * bytes;
                uint8_t* e = row + static_cast<std::size_t>(w.x2) * bytes;
                // Eight bytes at a time where possible; same result.
                for (; p + 8 <= e; p += 8) {
                  uint64_t v;
                  std::memcpy(&v, p, 8);
                  v = ~v;
                  std::memcpy(p, &v, 8);
                }
                // This handles the tail of fewer than eight bytes.
                for (; p < e; ++p) *p = static_cast<uint8_t>(255 - *p);
                break;
              }
              case F::ie16g:
              case F::ieRGB48: {
                const int words = fmt == F::ie16g ? 1 : 3;
                auto* p = reinterpret_cast<uint16_t*>(row);
                // Each 16-bit sample is inverted within 0..65535; an RGB48 pixel spans three
                // samples starting at x1 * 3.
                for (int i = w.x1 * words; i < w.x2 * words; ++i) p[i] = static_cast<uint16_t>(65535 - p[i]);
                break;
              }
              case F::ie32f: {
                auto* p = reinterpret_cast<float*>(row);
                // Float samples are mirrored around 0.5: 0.25 becomes 0.75.
                for (int x = w.x1; x < w.x2; ++x) p[x] = 1.0f - p[x];
                break;
              }
              // Bitmaps of any other format pass through unchanged.
              default:
                break;
            }
          }
        },
        [&](int y) { RowProgress(w, y); });
  }
  EndOperation(w);
}

}  // namespace velmora
