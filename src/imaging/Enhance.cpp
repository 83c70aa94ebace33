// Automatic enhancements: operations that first measure the picture and
// then correct it (white balance, histogram equalization, saturation and
// brightness flattening, two-scale local adaptation, Wallis local contrast).
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <immintrin.h>

#include "imaging/Color.h"
#include "imaging/EnhanceDetail.h"
#include "imaging/FormatConvert.h"
#include "imaging/ImageProc.h"
#include "imaging/Parallel.h"
#include "imaging/Rounding.h"
#include "imaging/Scratch.h"

namespace velmora {

using F = IEPixelFormat;

namespace {

std::atomic<bool> gSimd{true};

bool UseAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has && gSimd.load(std::memory_order_relaxed);
}

// A float plane without the zero fill of std::vector, on huge pages when
// large; empty when the memory cannot be had.
struct Plane {
  Plane(int w, int h) : width(w), height(h), block(static_cast<std::size_t>(w) * h * sizeof(float)) {}
  explicit operator bool() const { return static_cast<bool>(block); }
  float* Data() const { return reinterpret_cast<float*>(block.Data()); }
  float* Row(int y) const { return Data() + static_cast<std::size_t>(y) * width; }
  int width, height;
  ScratchBlock block;
};

}  // namespace

// ===========================================================================
// Recursive Gaussian

namespace enhance {

RecursiveGaussian::RecursiveGaussian(double sigma) {
  const double q = sigma < 3.556 ? 0.0561 * (sigma * sigma) + 0.5784 * sigma - 0.2568 : 2.5091 + 0.9804 * (sigma - 3.556);
  const double q2 = q * q, q3 = q2 * q;
  const double b0 = (q + 1.1668) * (q2 + 2.21566 * q + 3.2037296485);
  a1 = q * (3 * q2 + 6.76492 * q + 5.7889617365) / b0;
  a2 = -q2 * (3 * q + 3.38246) / b0;
  a3 = q3 / b0;
  B = 3.7381117538698 / b0;
  const double s = 1.0 / ((1.0 + a1 - a2 + a3) * (1.0 - a1 - a2 - a3) * (1.0 + a2 + (a1 - a3) * a3));
  M[0] = s * (-a3 * a1 + 1.0 - a3 * a3 - a2);
  M[1] = s * (a3 + a1) * (a2 + a3 * a1);
  M[2] = s * a3 * (a1 + a3 * a2);
  M[3] = s * (a1 + a3 * a2);
  M[4] = -s * (a2 - 1.0) * (a2 + a3 * a1);
  M[5] = -s * a3 * (a3 * a1 + a3 * a3 + a2 - 1.0);
  M[6] = s * (a3 * a1 + a2 + a1 * a1 - a2 * a2);
  M[7] = s * (a1 * a2 + a3 * a2 * a2 - a1 * a3 * a3 - a3 * a3 * a3 - a3 * a2 + a3);
  M[8] = s * a3 * (a1 + a3 * a2);
}

void RecursiveGaussian::Line(const float* x, float* out, int n, std::ptrdiff_t stride, double offset) const {
  if (n <= 0) return;
  const double last = x[(n - 1) * stride];
  // Forward, started as if x[0] had always been there.
  double w1 = x[0] / B, w2 = w1, w3 = w1;
  for (int i = 0; i < n; ++i) {
    const double w = x[i * stride] + a1 * w1 + a2 * w2 + a3 * w3;
    out[i * stride] = static_cast<float>(w);
    w3 = w2;
    w2 = w1;
    w1 = w;
  }
  // Backward, started from the values the filters reach when the last
  // input goes on for ever (Triggs-Sdika).
  const double bb = B * B;
  const double uplus = last / (1.0 - a1 - a2 - a3), vplus = uplus / (1.0 - a1 - a2 - a3);
  const double u0 = w1 - uplus, u1 = w2 - uplus, u2 = w3 - uplus;
  double y1 = (M[0] * u0 + M[1] * u1 + M[2] * u2 + vplus) * bb;
  double y2 = (M[3] * u0 + M[4] * u1 + M[5] * u2 + vplus) * bb;
  double y3 = (M[6] * u0 + M[7] * u1 + M[8] * u2 + vplus) * bb;
  out[(n - 1) * stride] = static_cast<float>(y1 + offset);
  for (int i = n - 2; i >= 0; --i) {
    const double y = out[i * stride] * bb + a1 * y1 + a2 * y2 + a3 * y3;
    out[i * stride] = static_cast<float>(y + offset);
    y3 = y2;
    y2 = y1;
    y1 = y;
  }
}

namespace {

// Several lines at once, element k of line j at base[j * lineStep + k *
// step]; the lines' recursions are independent, so interleaving them hides
// the latency of each. Every line is computed exactly as Line computes it.
template <int kLanes>
[[gnu::always_inline]] inline void LinesBody(const RecursiveGaussian& g, const float* src, float* base, int lines,
                                             std::ptrdiff_t lineStep, int n, std::ptrdiff_t step, double offset) {
  double w1[kLanes], w2[kLanes], w3[kLanes], last[kLanes];
  const double a1 = g.a1, a2 = g.a2, a3 = g.a3, B = g.B;
  for (int j = 0; j < lines; ++j) {
    const float* x = src + j * lineStep;
    last[j] = x[(n - 1) * step];
    w1[j] = w2[j] = w3[j] = x[0] / B;
  }
  for (int i = 0; i < n; ++i) {
    const float* x = src + i * step;
    float* out = base + i * step;
    for (int j = 0; j < lines; ++j) {
      const double w = x[j * lineStep] + a1 * w1[j] + a2 * w2[j] + a3 * w3[j];
      out[j * lineStep] = static_cast<float>(w);
      w3[j] = w2[j];
      w2[j] = w1[j];
      w1[j] = w;
    }
  }
  const double bb = B * B;
  const double* M = g.M;
  double y1[kLanes], y2[kLanes], y3[kLanes];
  for (int j = 0; j < lines; ++j) {
    const double uplus = last[j] / (1.0 - a1 - a2 - a3), vplus = uplus / (1.0 - a1 - a2 - a3);
    const double u0 = w1[j] - uplus, u1 = w2[j] - uplus, u2 = w3[j] - uplus;
    y1[j] = (M[0] * u0 + M[1] * u1 + M[2] * u2 + vplus) * bb;
    y2[j] = (M[3] * u0 + M[4] * u1 + M[5] * u2 + vplus) * bb;
    y3[j] = (M[6] * u0 + M[7] * u1 + M[8] * u2 + vplus) * bb;
    base[j * lineStep + (n - 1) * step] = static_cast<float>(y1[j] + offset);
  }
  for (int i = n - 2; i >= 0; --i) {
    float* x = base + i * step;
    for (int j = 0; j < lines; ++j) {
      const double y = x[j * lineStep] * bb + a1 * y1[j] + a2 * y2[j] + a3 * y3[j];
      x[j * lineStep] = static_cast<float>(y + offset);
      y3[j] = y2[j];
      y2[j] = y1[j];
      y1[j] = y;
    }
  }
}

// The same code compiled twice: the AVX2 form runs the lanes' identical
// double arithmetic four wide.
template <int kLanes>
__attribute__((target("avx2"))) void LinesAvx2(const RecursiveGaussian& g, const float* src, float* base, int lines,
                                               std::ptrdiff_t lineStep, int n, std::ptrdiff_t step, double offset) {
  LinesBody<kLanes>(g, src, base, lines, lineStep, n, step, offset);
}
template <int kLanes>
void LinesPlain(const RecursiveGaussian& g, const float* src, float* base, int lines, std::ptrdiff_t lineStep, int n,
                std::ptrdiff_t step, double offset) {
  LinesBody<kLanes>(g, src, base, lines, lineStep, n, step, offset);
}
template <int kLanes>
void Lines(const RecursiveGaussian& g, const float* src, float* base, int lines, std::ptrdiff_t lineStep, int n,
           std::ptrdiff_t step, double offset) {
  (UseAvx2() ? LinesAvx2<kLanes> : LinesPlain<kLanes>)(g, src, base, lines, lineStep, n, step, offset);
}

// Sixteen rows (row j at rows + j * width) turned on their side: element i
// of row j goes to side[16 i + j]; and back. Only `lines` rows are moved.
constexpr int kSideLanes = 16;

void ToSidePlain(const float* rows, std::ptrdiff_t width, int lines, int from, float* side) {
  for (int j = 0; j < lines; ++j)
    for (std::ptrdiff_t i = from; i < width; ++i) side[i * kSideLanes + j] = rows[j * width + i];
}
void FromSidePlain(const float* side, std::ptrdiff_t width, int lines, int from, float* rows) {
  for (int j = 0; j < lines; ++j)
    for (std::ptrdiff_t i = from; i < width; ++i) rows[j * width + i] = side[i * kSideLanes + j];
}

__attribute__((target("avx2"))) inline void Transpose8(__m256& r0, __m256& r1, __m256& r2, __m256& r3, __m256& r4,
                                                      __m256& r5, __m256& r6, __m256& r7) {
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
  const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
  const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
  const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
  r0 = _mm256_permute2f128_ps(u0, u4, 0x20);
  r1 = _mm256_permute2f128_ps(u1, u5, 0x20);
  r2 = _mm256_permute2f128_ps(u2, u6, 0x20);
  r3 = _mm256_permute2f128_ps(u3, u7, 0x20);
  r4 = _mm256_permute2f128_ps(u0, u4, 0x31);
  r5 = _mm256_permute2f128_ps(u1, u5, 0x31);
  r6 = _mm256_permute2f128_ps(u2, u6, 0x31);
  r7 = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// One block of 8 x 8: the rows of `in` (eight, `inStep` apart) become the
// rows of `out` as columns.
__attribute__((target("avx2"))) inline void Turn8(const float* in, std::ptrdiff_t inStep, float* out,
                                                 std::ptrdiff_t outStep) {
  __m256 r[8];
  for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(in + k * inStep);
  Transpose8(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
  for (int k = 0; k < 8; ++k) _mm256_storeu_ps(out + k * outStep, r[k]);
}

// Onto the side (toSide) or back, in blocks of 8 x 8 turned in registers;
// a group of fewer than sixteen rows and the columns after the last whole
// block go the plain way.
__attribute__((target("avx2"))) void SideAvx2(float* rows, std::ptrdiff_t width, int lines, float* side,
                                              bool toSide) {
  std::ptrdiff_t i = 0;
  if (lines == kSideLanes)
    for (; i + 8 <= width; i += 8)
      for (int j0 = 0; j0 < kSideLanes; j0 += 8) {
        float* p = rows + j0 * width + i;
        float* q = side + i * kSideLanes + j0;
        if (toSide)
          Turn8(p, width, q, kSideLanes);
        else
          Turn8(q, kSideLanes, p, width);
      }
  if (toSide)
    ToSidePlain(rows, width, lines, static_cast<int>(i), side);
  else
    FromSidePlain(side, width, lines, static_cast<int>(i), rows);
}

}  // namespace

void GaussianBlur(float* plane, int width, int height, double sigma, double offset) {
  GaussianBlur(plane, plane, width, height, sigma, offset);
}

void GaussianBlur(const float* src, float* plane, int width, int height, double sigma, double offset) {
  if (width <= 0 || height <= 0) return;
  const RecursiveGaussian g(sigma);
  constexpr int kRowLanes = kSideLanes, kColumnStrip = 512;
  // Rows, sixteen at a time: each group is turned on its side into a
  // buffer where the sixteen recursions lie side by side, so that they run
  // as vectors, and turned back.
  const int rowGroups = (height + kRowLanes - 1) / kRowLanes;
  const bool avx2 = UseAvx2();
  ParallelRows(
      0, rowGroups,
      [&](int begin, int end) {
        std::vector<float> side(static_cast<std::size_t>(width) * kRowLanes);
        for (int b = begin; b < end; ++b) {
          const int y0 = b * kRowLanes, lines = std::min(kRowLanes, height - y0);
          const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y0) * width;
          if (avx2)
            SideAvx2(const_cast<float*>(src + at), width, lines, side.data(), true);  // only read
          else
            ToSidePlain(src + at, width, lines, 0, side.data());
          Lines<kRowLanes>(g, side.data(), side.data(), lines, 1, width, kRowLanes, 0.0);
          if (avx2)
            SideAvx2(plane + at, width, lines, side.data(), false);
          else
            FromSidePlain(side.data(), width, lines, 0, plane + at);
        }
      },
      {}, 1);
  // Columns, in strips of neighbouring columns that share cache lines.
  const int strips = (width + kColumnStrip - 1) / kColumnStrip;
  ParallelRows(
      0, strips,
      [&](int begin, int end) {
        for (int s = begin; s < end; ++s) {
          const int x0 = s * kColumnStrip, lines = std::min(kColumnStrip, width - x0);
          Lines<kColumnStrip>(g, plane + x0, plane + x0, lines, 1, height, width, offset);
        }
      },
      {}, 1);
}

void GaussianBlurReference(float* plane, int width, int height, double sigma, double offset) {
  if (width <= 0 || height <= 0) return;
  const RecursiveGaussian g(sigma);
  for (int y = 0; y < height; ++y) {
    float* row = plane + static_cast<std::ptrdiff_t>(y) * width;
    g.Line(row, row, width, 1, 0.0);
  }
  for (int x = 0; x < width; ++x) g.Line(plane + x, plane + x, height, width, offset);
}

void SetEnhanceSimd(bool enabled) { gSimd.store(enabled); }

}  // namespace enhance

// ===========================================================================
// WhiteBalance_AutoWhite

void ImageProc::WhiteBalance_AutoWhite() {
  Work w;
  if (!BeginOperation("WhiteBalance_AutoWhite", {F::ie24RGB}, w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty()) {
    const int width = bmp.Width(), height = bmp.Height();
    // Near-white pixels: low saturation, high lightness, hue outside the
    // skin, green and sky bands. Sums are whole numbers far below 2^53,
    // so adding them as integers gives the double-precision sums exactly.
    struct Sums {
      uint64_t b = 0, g = 0, r = 0, count = 0;
    };
    const int chunks = ParallelChunkCount(height);
    std::vector<Sums> partial(chunks);
    ParallelChunks(height, chunks, [&](int c, int y0, int y1) {
      Sums s;
      for (int y = y0; y < y1; ++y) {
        const IETriple* p = reinterpret_cast<const IETriple*>(bmp.ScanLine(y));
        for (int x = 0; x < width; ++x) {
          const IETriple t = p[x];
          // L > 0.7 needs max + min above 357 (0.7 x 510); well below that
          // the exact test cannot pass.
          if (std::max({t.r, t.g, t.b}) + std::min({t.r, t.g, t.b}) < 355) continue;
          double h, sat, l;
          RGBToHSL(t, h, sat, l);
          if (!(sat < 0.3 && l > 0.7)) continue;
          if ((h >= 0.01 && h <= 0.04) || (h >= 0.35 && h <= 0.50) || (h >= 0.57 && h <= 0.59)) continue;
          s.b += t.b;
          s.g += t.g;
          s.r += t.r;
          ++s.count;
        }
      }
      partial[c] = s;
    });
    Sums all;
    for (const Sums& s : partial) {
      all.b += s.b;
      all.g += s.g;
      all.r += s.r;
      all.count += s.count;
    }
    auto table = [&](uint64_t sum, uint8_t* t) {
      const double average = all.count ? static_cast<double>(sum) / static_cast<double>(all.count) : 255.0;
      const double factor = 255 / average;
      for (int i = 0; i < 256; ++i) t[i] = TruncByte(i * factor);
    };
    uint8_t tb[256], tg[256], tr[256];
    table(all.b, tb);
    table(all.g, tg);
    table(all.r, tr);
    ParallelRows(
        0, height,
        [&](int begin, int end) {
          for (int y = begin; y < end; ++y) {
            uint8_t* p = bmp.ScanLine(y);
            for (int x = 0; x < width; ++x, p += 3) {
              p[0] = tb[p[0]];
              p[1] = tg[p[1]];
              p[2] = tr[p[2]];
            }
          }
        },
        [&](int y) { Progress(static_cast<int>(std::trunc(y * (100.0 / height)))); });
  }
  EndOperation(w);
}

// ===========================================================================
// HistAutoEqualize

namespace {

// The range of output levels each input level owns: a histogram spread
// evenly over 256 levels.
void EqualizeRanges(const std::array<uint64_t, 256>& h, double pixels, uint8_t* left, uint8_t* right) {
  const double a = pixels / 256;
  double r = 0;
  int o = 0;
  for (int v = 0; v < 256; ++v) {
    left[v] = static_cast<uint8_t>(std::min(o, 255));
    r = r + static_cast<double>(h[v]);
    while (r > a) {
      r = r - a;
      ++o;
    }
    right[v] = static_cast<uint8_t>(std::min(o, 255));
  }
}

// The new pixel from its grey level's range and its 3 x 3 mean colour.
inline IETriple EqualizedPixel(const IETriple& p, const IETriple& mean, const uint8_t* left, const uint8_t* right) {
  const int l = GreyLevel(p.r, p.g, p.b);
  if (left[l] == right[l]) return IETriple{left[p.b], left[p.g], left[p.r]};
  const int n = GreyLevel(mean.r, mean.g, mean.b);
  if (n > right[l]) return IETriple{right[p.b], right[p.g], right[p.r]};
  if (n < left[l]) return IETriple{left[p.b], left[p.g], left[p.r]};
  return mean;
}

// The 3 x 3 mean colours of a row from each column's sum over the three
// rows; the edge columns repeat themselves.
__attribute__((target_clones("avx2", "default"))) void EqualizeMeans(const uint16_t* __restrict columns, int width,
                                                                      uint8_t* __restrict mean) {
  const int inner = 3 * (width - 2);
  for (int i = 0; i < inner; ++i)
    mean[3 + i] = static_cast<uint8_t>(static_cast<uint16_t>(columns[i] + columns[i + 3] + columns[i + 6]) / 9);
  const int last = 3 * (width - 1);
  for (int k = 0; k < 3; ++k) {
    const int a = columns[k], b = columns[std::min(3, last) + k];
    mean[k] = static_cast<uint8_t>((a + a + b) / 9);
    if (width > 1) mean[last + k] = static_cast<uint8_t>((columns[last - 3 + k] + 2 * columns[last + k]) / 9);
  }
}

// EqualizedPixel over columns x1..x2-1 of a row, from its pixels and their
// means, without a branch, which noisy photos would mispredict: the table
// and the result are selected.
void EqualizeSpan(const uint8_t* src, const uint8_t* mean, const uint8_t* left, const uint8_t* right, int x1,
                  int x2, uint8_t* dst) {
  for (int x = x1; x < x2; ++x) {
    const uint8_t* p = src + 3 * static_cast<std::size_t>(x);
    const uint8_t* m = mean + 3 * static_cast<std::size_t>(x);
    const int l = GreyLevel(p[2], p[1], p[0]), n = GreyLevel(m[2], m[1], m[0]);
    const int lo = left[l], hi = right[l];
    const bool spread = lo != hi;
    const uint8_t* ends = spread && n > hi ? right : left;
    const uint32_t mask = 0u - static_cast<uint32_t>(spread && n <= hi && n >= lo);
    const uint32_t chosen = ((m[0] | m[1] << 8 | uint32_t{m[2]} << 16) & mask) |
                            ((ends[p[0]] | ends[p[1]] << 8 | uint32_t{ends[p[2]]} << 16) & ~mask);
    uint8_t* d = dst + 3 * static_cast<std::size_t>(x);
    d[0] = static_cast<uint8_t>(chosen);
    d[1] = static_cast<uint8_t>(chosen >> 8);
    d[2] = static_cast<uint8_t>(chosen >> 16);
  }
}

// The output levels as 32-bit lanes for the vector form: left[v] at v,
// right[v] at 256 + v.
struct EqualizeTables {
  const uint8_t* left;
  const uint8_t* right;
  alignas(32) int32_t ends[512];
  EqualizeTables(const uint8_t* l, const uint8_t* r) : left(l), right(r) {
    for (int v = 0; v < 256; ++v) ends[v] = l[v], ends[256 + v] = r[v];
  }
};

// Eight pixels of three bytes from p (reading 4 bytes beyond the 24) as
// 32-bit lanes B | G << 8 | R << 16.
__attribute__((target("avx2"))) inline __m256i Load8Pixels(const uint8_t* p) {
  const __m256i bytes = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(bytes, spread);
}

// GreyLevel of pixel lanes: the division by 100 as (v x 5243) >> 19, exact
// for every v up to 255 x 100.
__attribute__((target("avx2"))) inline __m256i GreyLanes(__m256i px) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i v = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(px, byte), _mm256_set1_epi32(8)),
                       _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(px, 8), byte), _mm256_set1_epi32(71))),
      _mm256_mullo_epi32(_mm256_srli_epi32(px, 16), _mm256_set1_epi32(21)));
  return _mm256_srli_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(5243)), 19);
}

// EqualizeSpan eight pixels at a time; src and mean may be read 4 bytes
// beyond the row. The same integers as the plain loop, which does the rest.
__attribute__((target("avx2"))) void EqualizeSpanAvx2(const uint8_t* src, const uint8_t* mean,
                                                     const EqualizeTables& t, int x1, int x2, uint8_t* dst) {
  const __m256i byte = _mm256_set1_epi32(255), rightHalf = _mm256_set1_epi32(256);
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int x = x1;
  for (; x + 8 <= x2; x += 8) {
    const std::size_t at = 3 * static_cast<std::size_t>(x);
    const __m256i px = Load8Pixels(src + at), m = Load8Pixels(mean + at);
    const __m256i l = GreyLanes(px), n = GreyLanes(m);
    const __m256i lo = _mm256_i32gather_epi32(t.ends, l, 4);
    const __m256i hi = _mm256_i32gather_epi32(t.ends + 256, l, 4);
    const __m256i spread = _mm256_xor_si256(_mm256_cmpeq_epi32(lo, hi), _mm256_set1_epi32(-1));
    const __m256i above = _mm256_and_si256(spread, _mm256_cmpgt_epi32(n, hi));
    const __m256i inside = _mm256_andnot_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(n, hi), _mm256_cmpgt_epi32(lo, n)), spread);
    const __m256i base = _mm256_and_si256(above, rightHalf);
    const __m256i e0 = _mm256_i32gather_epi32(t.ends, _mm256_add_epi32(base, _mm256_and_si256(px, byte)), 4);
    const __m256i e1 = _mm256_i32gather_epi32(
        t.ends, _mm256_add_epi32(base, _mm256_and_si256(_mm256_srli_epi32(px, 8), byte)), 4);
    const __m256i e2 = _mm256_i32gather_epi32(t.ends, _mm256_add_epi32(base, _mm256_srli_epi32(px, 16)), 4);
    const __m256i ends =
        _mm256_or_si256(e0, _mm256_or_si256(_mm256_slli_epi32(e1, 8), _mm256_slli_epi32(e2, 16)));
    const __m256i chosen = _mm256_shuffle_epi8(_mm256_blendv_epi8(ends, m, inside), pack);
    const __m128i low = _mm256_castsi256_si128(chosen), high = _mm256_extracti128_si256(chosen, 1);
    uint8_t* d = dst + at;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), low);
    _mm_storeu_si32(d + 8, _mm_srli_si128(low, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 12), high);
    _mm_storeu_si32(d + 20, _mm_srli_si128(high, 8));
  }
  EqualizeSpan(src, mean, t.left, t.right, x, x2, dst);
}

}  // namespace

void ImageProc::HistAutoEqualize() {
  Work w;
  if (!BeginOperation("HistAutoEqualize", {F::ie24RGB}, w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty() && w.x2 > w.x1 && w.y2 > w.y1) {
    const int width = bmp.Width(), height = bmp.Height();
    uint8_t left[256], right[256];
    EqualizeRanges(GreyHistogram(bmp), static_cast<double>(width) * height, left, right);
    const EqualizeTables tables(left, right);
    const bool avx2 = UseAvx2();
    // Every pixel reads its unchanged neighbours. The rows are treated in
    // slices, each changing its own rows in place while it keeps the
    // original of the row above; the rows just outside each slice are
    // copied first, since a neighbouring slice may change them.
    const int rows = w.y2 - w.y1, slices = std::min(rows, 64);
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    auto sliceBegin = [&](int c) { return w.y1 + static_cast<int>(int64_t{rows} * c / slices); };
    std::vector<uint8_t> outside(2 * static_cast<std::size_t>(slices) * rowBytes);
    auto above = [&](int c) { return outside.data() + 2 * static_cast<std::size_t>(c) * rowBytes; };
    auto below = [&](int c) { return above(c) + rowBytes; };
    for (int c = 0; c < slices; ++c) {
      std::memcpy(above(c), bmp.ScanLine(std::max(sliceBegin(c) - 1, 0)), rowBytes);
      std::memcpy(below(c), bmp.ScanLine(std::min(sliceBegin(c + 1), height - 1)), rowBytes);
    }
    ParallelRows(
        0, slices,
        [&](int first, int last) {
          // The vector form reads 4 bytes beyond a row.
          std::vector<uint8_t> previous(rowBytes + 4), current(rowBytes + 4), mean(rowBytes + 4);
          std::vector<uint16_t> columns(rowBytes);  // each column's sum over three rows
          for (int c = first; c < last; ++c) {
            std::memcpy(previous.data(), above(c), rowBytes);
            const int end = sliceBegin(c + 1);
            for (int y = sliceBegin(c); y < end; ++y) {
              uint8_t* row = bmp.ScanLine(y);
              std::memcpy(current.data(), row, rowBytes);
              const uint8_t* next = y + 1 < end ? bmp.ScanLine(std::min(y + 1, height - 1)) : below(c);
              for (std::size_t i = 0; i < rowBytes; ++i)
                columns[i] = static_cast<uint16_t>(previous[i] + current[i] + next[i]);
              EqualizeMeans(columns.data(), width, mean.data());
              if (avx2)
                EqualizeSpanAvx2(current.data(), mean.data(), tables, w.x1, w.x2, row);
              else
                EqualizeSpan(current.data(), mean.data(), left, right, w.x1, w.x2, row);
              std::swap(previous, current);
            }
          }
        },
        [&](int lastSlice) { RowProgress(w, sliceBegin(lastSlice + 1) - 1); }, 1);
  }
  EndOperation(w);
}

// ===========================================================================
// AdjustLumSatHistogram

namespace {

// Integer HSV of a pixel: H 0..359, S and V 0..255.
struct Hsv {
  int h, s, v;
};
inline Hsv ToHsv(int r, int g, int b) {
  const int v = std::max({r, g, b}), m = std::min({r, g, b});
  const int s = v > 0 ? (v - m) * 255 / v : 0;
  int h = 0;
  if (s != 0) {
    const int d = v - m;
    if (r == v)
      h = (g - b) * 60 / d;
    else if (g == v)
      h = (b - r) * 60 / d + 120;
    else
      h = (r - g) * 60 / d + 240;
    if (h < 0) h += 360;
  }
  return {h, s, v};
}

inline IETriple FromHsv(int h, int s, int v) {
  if (h == 360) h = 0;
  int r, g, b;
  HSVToRGBInt(h, s, v, 255, r, g, b);
  return IETriple{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

// New levels from a histogram flattened by weights h^exponent: level i goes
// to trunc(255 / total x cumulative(i)), in single precision as the weights
// are kept. An empty bin weighs 0 (also under a negative exponent, where
// 0^e would be infinite); a total that is not a positive finite number
// leaves the levels alone.
std::array<uint8_t, 256> FlattenedLevels(const std::array<uint64_t, 256>& hist, double exponent) {
  std::array<float, 256> cum;
  float sum = 0;
  for (int i = 0; i < 256; ++i) {
    float weight;
    if (exponent == 0)
      weight = 1;
    else if (hist[i] == 0)
      weight = 0;
    else
      weight = static_cast<float>(std::pow(static_cast<double>(hist[i]), exponent));
    sum = sum + weight;
    cum[i] = sum;
  }
  std::array<uint8_t, 256> out;
  const double total = cum[255];
  for (int i = 0; i < 256; ++i) {
    if (!(total > 0) || !std::isfinite(total) || !std::isfinite(cum[i]))
      out[i] = static_cast<uint8_t>(i);
    else
      out[i] = TruncByte(255 / total * static_cast<double>(cum[i]));
  }
  return out;
}

}  // namespace

void ImageProc::AdjustLumSatHistogram(double saturationExponent, double valueExponent) {
  Work w;
  if (!BeginOperation("AdjustLumSatHistogram", {F::ie24RGB}, w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty()) {
    const int width = bmp.Width(), height = bmp.Height();
    const int chunks = ParallelChunkCount(height);
    std::vector<std::array<uint64_t, 256>> hs(chunks), hv(chunks);
    ParallelChunks(height, chunks, [&](int c, int y0, int y1) {
      hs[c].fill(0);
      hv[c].fill(0);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
          const int v = std::max({p[0], p[1], p[2]}), m = std::min({p[0], p[1], p[2]});
          ++hs[c][v > 0 ? (v - m) * 255 / v : 0];
          ++hv[c][v];
        }
      }
    });
    std::array<uint64_t, 256> histS{}, histV{};
    for (int c = 0; c < chunks; ++c)
      for (int i = 0; i < 256; ++i) {
        histS[i] += hs[c][i];
        histV[i] += hv[c][i];
      }
    const auto newS = FlattenedLevels(histS, saturationExponent);
    const auto newV = FlattenedLevels(histV, valueExponent);
    ParallelRows(
        0, height,
        [&](int begin, int end) {
          for (int y = begin; y < end; ++y) {
            IETriple* p = reinterpret_cast<IETriple*>(bmp.ScanLine(y));
            // Neighbouring pixels often share a colour: remember the last.
            IETriple last{}, lastOut{};
            bool have = false;
            for (int x = 0; x < width; ++x) {
              if (have && p[x] == last) {
                p[x] = lastOut;
                continue;
              }
              last = p[x];
              const Hsv hsv = ToHsv(last.r, last.g, last.b);
              lastOut = FromHsv(hsv.h, newS[hsv.s], newV[hsv.v]);
              have = true;
              p[x] = lastOut;
            }
          }
        },
        [&](int y) { Progress(static_cast<int>(std::trunc(static_cast<double>(y) / height * 100))); });
  }
  EndOperation(w);
}

// ===========================================================================
// AutoImageEnhance3

namespace {

constexpr int kPad = 8;  // black columns on the left and rows at the bottom

// The tables of the local adaptation.
struct Enhance3Tables {
  explicit Enhance3Tables(double gamma) {
    for (int i = 0; i < 256; ++i) {
      E[i] = RoundByte(std::pow(i / 255.0, 1 / 2.2) * 255);
      F[i] = RoundByte(std::pow(i / 255.0, 1 / gamma) * 255);
    }
    E[0] = 1;
    for (int y = 0; y < 256; ++y) {
      L[y] = static_cast<float>(y / 255.0);
      eOfY[y] = E[ClampToByte(static_cast<double>(L[y]) * 255)];
    }
    for (int i = 0; i < 256; ++i) {
      Ed[i] = E[i];
      eOfYd[i] = eOfY[i];
    }
  }
  uint8_t E[256], F[256];
  // The same values as doubles, for the vector code.
  double Ed[256], eOfYd[256];
  float L[256];       // the luminance plane's value for each level
  uint8_t eOfY[256];  // E[trunc(L x 255)]
};

// The luminance level of a pixel, trunc(0.299 R + 0.587 G + 0.114 B).
inline uint8_t LumaLevel(int r, int g, int b) {
  return static_cast<uint8_t>(ClampToByte(0.299 * r + 0.587 * g + 0.114 * b));
}

inline float Adapt(float x, float blur) {
  const double s = static_cast<double>(x) + static_cast<double>(blur);
  return s > 0 ? static_cast<float>(static_cast<double>(x) * (static_cast<double>(blur) + 1) / s) : 0.0f;
}

// (sum of the plane) x 0.5 / ((W - 1)(H - 1)); the sum runs row by row,
// each row from the left, rows from the top.
double HalfMean(const std::vector<double>& rowSums, int w, int h) {
  double sum = 0;
  for (double s : rowSums) sum += s;
  return sum * 0.5 / (static_cast<double>(w - 1) * static_cast<double>(h - 1));
}

// R = x (blur + 1) / (x + blur) over a span, in place over x; vectorizes.
__attribute__((target_clones("avx2", "default"))) void AdaptSpan(float* x, const float* blur, int n) {
  for (int i = 0; i < n; ++i) x[i] = Adapt(x[i], blur[i]);
}

// The final map of one row: R2 from R1 and B2, each channel through the
// tables scaled by R2 x 255 / e, then the saturation.
struct Enhance3Row {
  const Enhance3Tables& t;
  double f;
  void Pixel(IETriple& p, float r, float b2, uint8_t level) const {
    const double ratio = static_cast<double>(Adapt(r, b2)) * 255 / t.eOfY[level];
    const int cr = t.F[TruncByte(t.E[p.r] * ratio)];
    const int cg = t.F[TruncByte(t.E[p.g] * ratio)];
    const int cb = t.F[TruncByte(t.E[p.b] * ratio)];
    const double yy = 0.3 * cr + 0.59 * cg + 0.11 * cb;
    p = IETriple{RoundByte(yy + f * (cb - yy)), RoundByte(yy + f * (cg - yy)), RoundByte(yy + f * (cr - yy))};
  }
  void Plain(IETriple* p, const float* r, const float* b2, const uint8_t* lv, int n) const {
    for (int x = 0; x < n; ++x) Pixel(p[x], r[x], b2[x], lv[x]);
  }
  void Run(IETriple* p, const float* r, const float* b2, const uint8_t* lv, int n) const;
};

// The same double arithmetic four pixels wide, in runs of up to 64 pixels:
// the tables are read by plain loads between the vector steps (gathers are
// slower on many processors). Clamping the truncated or rounded value to
// 0..255 equals the scalar clamps, NaN included: max(v, 0) gives 0 for NaN.
__attribute__((target("avx2"))) inline __m256d ClampTo255(__m256d v) {
  return _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255));
}

__attribute__((target("avx2"))) void Enhance3RowAvx2(const Enhance3Row& m, IETriple* p, const float* r,
                                                     const float* b2, const uint8_t* lv, int n) {
  constexpr int kRun = 64;
  const Enhance3Tables& t = m.t;
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1), c255 = _mm256_set1_pd(255);
  const __m256d f = _mm256_set1_pd(m.f);
  const __m256d w0 = _mm256_set1_pd(0.3), w1 = _mm256_set1_pd(0.59), w2 = _mm256_set1_pd(0.11);
  // Lanes b, g, r, 0 of each pixel to the three bytes of each in turn.
  const __m128i pack = _mm_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  alignas(32) double ev[3][kRun], e[kRun];
  alignas(32) int32_t level[3][kRun];
  int x = 0;
  while (x + 4 <= n) {
    const int run = std::min(kRun, (n - x) / 4 * 4);
    IETriple* px = p + x;
    for (int i = 0; i < run; ++i) {
      ev[0][i] = t.Ed[px[i].b];
      ev[1][i] = t.Ed[px[i].g];
      ev[2][i] = t.Ed[px[i].r];
      e[i] = t.eOfYd[lv[x + i]];
    }
    for (int i = 0; i < run; i += 4) {
      const __m256d rv = _mm256_cvtps_pd(_mm_loadu_ps(r + x + i)), bv = _mm256_cvtps_pd(_mm_loadu_ps(b2 + x + i));
      const __m256d s = _mm256_add_pd(rv, bv);
      const __m256d q = _mm256_div_pd(_mm256_mul_pd(rv, _mm256_add_pd(bv, one)), s);
      const __m256d r2 = _mm256_and_pd(_mm256_cvtps_pd(_mm256_cvtpd_ps(q)), _mm256_cmp_pd(s, zero, _CMP_GT_OQ));
      const __m256d ratio = _mm256_div_pd(_mm256_mul_pd(r2, c255), _mm256_load_pd(e + i));
      for (int ch = 0; ch < 3; ++ch) {
        const __m256d v = ClampTo255(_mm256_mul_pd(_mm256_load_pd(ev[ch] + i), ratio));
        _mm_store_si128(reinterpret_cast<__m128i*>(level[ch] + i), _mm256_cvttpd_epi32(v));
      }
    }
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < run; ++i) level[ch][i] = t.F[level[ch][i]];
    for (int i = 0; i < run; i += 4) {
      __m256d c[3];
      for (int ch = 0; ch < 3; ++ch)
        c[ch] = _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(level[ch] + i)));
      const __m256d yy =
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w0, c[2]), _mm256_mul_pd(w1, c[1])), _mm256_mul_pd(w2, c[0]));
      __m128i o[3];
      for (int ch = 0; ch < 3; ++ch) {
        const __m256d v = _mm256_add_pd(yy, _mm256_mul_pd(f, _mm256_sub_pd(c[ch], yy)));
        o[ch] = _mm256_cvttpd_epi32(ClampTo255(_mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)));
      }
      const __m128i bytes =
          _mm_packus_epi16(_mm_packus_epi32(o[0], o[1]), _mm_packus_epi32(o[2], _mm_setzero_si128()));
      alignas(16) uint8_t out[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, pack));
      std::memcpy(px + i, out, 12);
    }
    x += run;
  }
  m.Plain(p + x, r + x, b2 + x, lv + x, n - x);
}

void Enhance3Row::Run(IETriple* p, const float* r, const float* b2, const uint8_t* lv, int n) const {
  if (UseAvx2())
    Enhance3RowAvx2(*this, p, r, b2, lv, n);
  else
    Plain(p, r, b2, lv, n);
}

}  // namespace

void ImageProc::AutoImageEnhance3(int saturationPercent, double gamma) {
  Work w;
  if (!BeginOperation("AutoImageEnhance3", FormatSet::Any(), w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (!bmp.IsEmpty()) {
    // The enhancement works on RGB pictures. Another format is converted;
    // the result stays RGB, unless it must be blended back into a layer of
    // its own format through a selection.
    const F original = bmp.PixelFormat();
    if (original == F::ie24RGB || bmp.ConvertFormat(F::ie24RGB)) {
      // The planes are those of the picture padded with 8 black columns on
      // the left and 8 black rows at the bottom; the padding itself is
      // dropped at the end, so it is never built as pixels.
      const int width = bmp.Width(), height = bmp.Height();
      const int pw = width + kPad, ph = height + kPad;
      const Enhance3Tables t(gamma);
      ScratchBlock levels(static_cast<std::size_t>(width) * height);
      auto levelRow = [&](int y) { return levels.Data() + static_cast<std::size_t>(y) * width; };
      Plane blur(pw, ph), r1(pw, ph);
      if (!levels || !blur || !r1) {
        EndOperation(w);
        return;
      }
      std::vector<double> rowSums(ph);
      // L.
      ParallelRows(0, ph, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
          float* l = r1.Row(y);
          std::fill(l, l + (y < height ? kPad : pw), 0.0f);
          if (y < height) {
            const uint8_t* p = bmp.ScanLine(y);
            uint8_t* lv = levelRow(y);
            for (int x = 0; x < width; ++x, p += 3) {
              lv[x] = LumaLevel(p[2], p[1], p[0]);
              l[kPad + x] = t.L[lv[x]];
            }
          }
          double s = 0;
          for (int x = 0; x < pw; ++x) s += l[x];
          rowSums[y] = s;
        }
      });
      Progress(10);
      // B1 = Gaussian(L, 3) + o1.
      enhance::GaussianBlur(r1.Data(), blur.Data(), pw, ph, 3, HalfMean(rowSums, pw, ph));
      Progress(35);
      // R1 = L (B1 + 1) / (L + B1), over L where it lies.
      ParallelRows(0, ph, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
          float* r = r1.Row(y);
          AdaptSpan(r, blur.Row(y), pw);
          double s = 0;
          for (int x = 0; x < pw; ++x) s += r[x];
          rowSums[y] = s;
        }
      });
      Progress(45);
      // B2 = Gaussian(R1, 1.5) + o2.
      enhance::GaussianBlur(r1.Data(), blur.Data(), pw, ph, 1.5, HalfMean(rowSums, pw, ph));
      Progress(70);
      // R2 = R1 (B2 + 1) / (R1 + B2); each channel through the tables
      // scaled by R2 x 255 / e, then the saturation around
      // Y = 0.3 R + 0.59 G + 0.11 B.
      const Enhance3Row map{t, saturationPercent / 100.0};
      ParallelRows(
          0, height,
          [&](int begin, int end) {
            for (int y = begin; y < end; ++y)
              map.Run(reinterpret_cast<IETriple*>(bmp.ScanLine(y)), r1.Row(y) + kPad, blur.Row(y) + kPad,
                      levelRow(y), width);
          },
          [&](int y) { Progress(70 + static_cast<int>(std::trunc((y + 1) * (29.0 / height)))); });
      if (w.mask && original != F::ie24RGB) bmp.ConvertFormat(original);
      // The result replaces the picture whole: no alpha channel stays.
      bmp.RemoveAlphaChannel(false);
    }
  }
  EndOperation(w);
}

// ===========================================================================
// WallisFilter

namespace {

constexpr int kExtend = 15;  // the picture is extended by this much on every side

struct WallisCore {
  double tm, ts, a, alpha, dmax, n;
  bool binarize;

  // The output of a processed point from its pixel and the sums of
  // k = max + min (lightness x 510) and of k^2 over its window.
  IETriple Point(const IETriple& px, int64_t s1, int64_t s2) const {
    const double mu = static_cast<double>(s1) / (510.0 * n);
    const double q = static_cast<double>(s2) / (260100.0 * n);
    double sigma = std::sqrt(q - mu * mu + 1.0);
    if (sigma > dmax) sigma = dmax;
    const double g = a * ts / (a * sigma + ts + 0.00001);
    double h, s, l;
    RGBToHSL(px, h, s, l);
    double lp = (l - mu) * g + (1 - alpha) * mu + alpha * tm;
    if (std::isnan(lp)) lp = l;  // parameters that leave no sound value
    lp = std::clamp(lp, 0.0, 1.0);
    if (binarize) return lp > 0.5 ? IETriple{255, 255, 255} : IETriple{0, 0, 0};
    return HSLToRGB(h, s, lp);
  }
  IETriple Margin(const IETriple& px) const { return binarize ? IETriple{255, 255, 255} : px; }
};

WallisCore MakeWallisCore(const enhance::WallisWindow& win, int targetMean, int targetDeviation, int gain,
                          int meanWeight, int deviationLimit, bool binarize) {
  WallisCore c;
  c.tm = targetMean / 100.0;
  c.ts = targetDeviation * 3.0 / 100;
  c.a = gain * 100.0 / 100;
  c.alpha = meanWeight / 100.0;
  c.dmax = deviationLimit * 6.0 / 100;
  c.n = static_cast<double>(win.ww) * static_cast<double>(win.wh);
  c.binarize = binarize;
  return c;
}

inline int Lightness510(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]}); }

}  // namespace

namespace enhance {

WallisWindow WallisWindowFor(int width, int height, int widthPercent, int heightPercent) {
  const double s = static_cast<double>(std::min(width, height)) + 29;
  // Far-off percentages give windows larger than any picture (nothing is
  // processed), never an overflow.
  auto size = [&](int percent) {
    const double v = std::trunc(percent / 100.0 * s);
    return static_cast<int>(std::clamp(v, 21.0, 1e9));
  };
  WallisWindow w;
  w.ww = size(widthPercent);
  w.wh = size(heightPercent);
  w.hw = (w.ww + 1) / 2;
  w.hh = (w.wh + 1) / 2;
  return w;
}

}  // namespace enhance

void ImageProc::WallisFilter(int windowWidthPercent, int windowHeightPercent, int targetMean, int targetDeviation,
                             int gain, int meanWeight, int deviationLimit, bool binarize) {
  Work w;
  if (!BeginOperation("WallisFilter", {F::ie24RGB}, w)) return;
  IEBitmap& bmp = *w.bitmap;
  if (bmp.PixelFormat() == F::ie24RGB && !bmp.IsEmpty()) {
    const int width = bmp.Width(), height = bmp.Height();
    const int ew = width + 2 * kExtend, eh = height + 2 * kExtend;
    const auto win = enhance::WallisWindowFor(width, height, windowWidthPercent, windowHeightPercent);
    const WallisCore core =
        MakeWallisCore(win, targetMean, targetDeviation, gain, meanWeight, deviationLimit, binarize);
    // Extended rows and columns whose window lies inside the extended
    // picture.
    const int64_t yFirst = win.hh, yLast = int64_t{eh} - 1 - win.hh;
    const int64_t xFirst = win.hw, xLast = int64_t{ew} - 1 - win.hw;
    auto pictureRow = [&](int64_t ye) { return static_cast<int>(std::clamp<int64_t>(ye - kExtend, 0, height - 1)); };
    auto pictureCol = [&](int64_t xe) { return static_cast<int>(std::clamp<int64_t>(xe - kExtend, 0, width - 1)); };
    // Points are written in order and the last one written to a pixel
    // wins: a picture row ends with the last processed extended row that
    // maps onto it, a column with the last extended column that does.
    auto lastRowFor = [&](int r) -> int64_t {
      const int64_t lo = r == 0 ? 0 : r + kExtend, hi = r == height - 1 ? eh - 1 : r + kExtend;
      const int64_t y = std::min(hi, yLast);
      return y >= std::max(lo, yFirst) ? y : -1;
    };
    // k = max + min of every pixel (its lightness x 510), taken before any
    // pixel changes: the windows read only these, and every output pixel
    // reads only its own colour, so the picture is changed in place.
    std::unique_ptr<uint16_t[]> kPlane(new (std::nothrow) uint16_t[static_cast<std::size_t>(width) * height]);
    if (!kPlane) {
      EndOperation(w);
      return;
    }
    auto kRow = [&](int64_t ye) { return kPlane.get() + static_cast<std::size_t>(pictureRow(ye)) * width; };
    ParallelRows(0, height, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        const uint8_t* p = bmp.ScanLine(y);
        uint16_t* k = kPlane.get() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, p += 3) k[x] = static_cast<uint16_t>(Lightness510(p));
      }
    });
    ParallelRows(
        0, height,
        [&](int begin, int end) {
          // Sums of k and k^2 per picture column over the window's rows,
          // then running sums along the extended row.
          std::vector<int64_t> col1(width, 0), col2(width, 0), pre1(ew + 1), pre2(ew + 1);
          int64_t windowRow = -1;  // first extended row of the summed window
          auto addRow = [&](int64_t ye, int64_t sign) {
            const uint16_t* k = kRow(ye);
            for (int x = 0; x < width; ++x) {
              col1[x] += sign * k[x];
              col2[x] += sign * (int64_t{k[x]} * k[x]);
            }
          };
          for (int r = begin; r < end; ++r) {
            const int64_t ye = lastRowFor(r);
            if (ye < 0) continue;  // no processed row writes here
            const int64_t top = ye - win.hh;
            if (windowRow >= 0 && top == windowRow + 1) {
              addRow(windowRow, -1);
              addRow(windowRow + win.wh, +1);
            } else if (top != windowRow) {
              std::fill(col1.begin(), col1.end(), 0);
              std::fill(col2.begin(), col2.end(), 0);
              for (int64_t yy = top; yy < top + win.wh; ++yy) addRow(yy, +1);
            }
            windowRow = top;
            pre1[0] = pre2[0] = 0;
            for (int xe = 0; xe < ew; ++xe) {
              const int c = pictureCol(xe);
              pre1[xe + 1] = pre1[xe] + col1[c];
              pre2[xe + 1] = pre2[xe] + col2[c];
            }
            IETriple* p = reinterpret_cast<IETriple*>(bmp.ScanLine(r));
            for (int c = 0; c < width; ++c) {
              const int64_t xe = c == width - 1 ? ew - 1 : c + kExtend;
              if (xe < xFirst || xe > xLast) {
                p[c] = core.Margin(p[c]);
              } else {
                const int64_t left = xe - win.hw, right = left + win.ww;
                p[c] = core.Point(p[c], pre1[right] - pre1[left], pre2[right] - pre2[left]);
              }
            }
          }
        },
        [&](int r) {
          const int ye = std::min(r + kExtend, eh - 1);
          Progress(static_cast<int>(std::trunc(static_cast<double>(ye) / eh * 100)) + 1);
        },
        std::max(8, win.wh));
    // As when the new pixels are assigned to the picture: its alpha channel
    // stays, no longer known to be all opaque.
    bmp.SetAlphaAllOpaque(false);
  }
  EndOperation(w);
}

// ===========================================================================
// Plain forms

namespace enhance {

void HistAutoEqualizeReference(IEBitmap& bmp) {
  const int width = bmp.Width(), height = bmp.Height();
  std::array<uint64_t, 256> h{};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const IETriple p = bmp.Pixel24(x, y);
      ++h[GreyLevel(p.r, p.g, p.b)];
    }
  uint8_t left[256], right[256];
  EqualizeRanges(h, static_cast<double>(width) * height, left, right);
  IEBitmap out(width, height, F::ie24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int s[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const IETriple q = bmp.Pixel24(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, height - 1));
          s[0] += q.b;
          s[1] += q.g;
          s[2] += q.r;
        }
      const IETriple mean{static_cast<uint8_t>(s[0] / 9), static_cast<uint8_t>(s[1] / 9),
                          static_cast<uint8_t>(s[2] / 9)};
      out.Pixel24(x, y) = EqualizedPixel(bmp.Pixel24(x, y), mean, left, right);
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bmp.Pixel24(x, y) = out.Pixel24(x, y);
}

void AutoImageEnhance3Reference(IEBitmap& bmp, int saturationPercent, double gamma) {
  auto clampRound = [](double v) { return static_cast<int>(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  auto clampTrunc = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), 0.0, 255.0)); };
  int E[256], Fg[256];
  for (int i = 0; i < 256; ++i) {
    E[i] = clampRound(std::pow(i / 255.0, 1 / 2.2) * 255);
    Fg[i] = clampRound(std::pow(i / 255.0, 1 / gamma) * 255);
  }
  E[0] = 1;
  IEBitmap pic;
  pic.Assign(bmp);
  pic.Resize(pic.Width() + kPad, pic.Height() + kPad, 0.5, 255, 2, 0);
  const int W = pic.Width(), H = pic.Height();
  const std::size_t n = static_cast<std::size_t>(W) * H;
  std::vector<float> L(n), B1(n), R1(n), B2(n), R2(n);
  auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * W + x; };
  auto halfMean = [&](const std::vector<float>& plane) {
    std::vector<double> rows(H, 0.0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) rows[y] += plane[at(x, y)];
    return HalfMean(rows, W, H);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const IETriple p = pic.Pixel24(x, y);
      L[at(x, y)] = static_cast<float>(clampTrunc(0.299 * p.r + 0.587 * p.g + 0.114 * p.b) / 255.0);
    }
  B1 = L;
  GaussianBlurReference(B1.data(), W, H, 3, halfMean(L));
  for (std::size_t i = 0; i < n; ++i) {
    const double l = L[i], b = B1[i];
    R1[i] = l + b > 0 ? static_cast<float>(l * (b + 1) / (l + b)) : 0.0f;
  }
  B2 = R1;
  GaussianBlurReference(B2.data(), W, H, 1.5, halfMean(R1));
  for (std::size_t i = 0; i < n; ++i) {
    const double r = R1[i], b = B2[i];
    R2[i] = r + b > 0 ? static_cast<float>(r * (b + 1) / (r + b)) : 0.0f;
  }
  const double f = saturationPercent / 100.0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      IETriple& p = pic.Pixel24(x, y);
      const int e = E[clampTrunc(static_cast<double>(L[at(x, y)]) * 255)];
      const double ratio = static_cast<double>(R2[at(x, y)]) * 255 / e;
      int c[3] = {p.r, p.g, p.b};
      for (int& v : c) v = Fg[clampTrunc(E[v] * ratio)];
      const double yy = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
      for (int& v : c) v = clampRound(yy + f * (v - yy));
      p = IETriple{static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[0])};
    }
  pic.Resize(W - kPad, H - kPad, 0.5, 255, 2, 0);
  bmp.Assign(pic);
  bmp.RemoveAlphaChannel(false);
}

void WallisFilterReference(IEBitmap& bmp, int windowWidthPercent, int windowHeightPercent, int targetMean,
                           int targetDeviation, int gain, int meanWeight, int deviationLimit, bool binarize) {
  const int width = bmp.Width(), height = bmp.Height();
  const int ew = width + 2 * kExtend, eh = height + 2 * kExtend;
  const WallisWindow win = WallisWindowFor(width, height, windowWidthPercent, windowHeightPercent);
  const WallisCore core = MakeWallisCore(win, targetMean, targetDeviation, gain, meanWeight, deviationLimit, binarize);
  auto pixel = [&](int xe, int ye) -> const IETriple& {
    return bmp.Pixel24(std::clamp(xe - kExtend, 0, width - 1), std::clamp(ye - kExtend, 0, height - 1));
  };
  IEBitmap out;
  out.Assign(bmp);
  for (int y = 0; y < eh; ++y) {
    if (y < win.hh || y > eh - 1 - win.hh) continue;
    for (int x = 0; x < ew; ++x) {
      IETriple& dst = out.Pixel24(std::clamp(x - kExtend, 0, width - 1), std::clamp(y - kExtend, 0, height - 1));
      if (x < win.hw || x > ew - 1 - win.hw) {
        dst = core.Margin(pixel(x, y));
        continue;
      }
      int64_t s1 = 0, s2 = 0;
      for (int yy = y - win.hh; yy < y - win.hh + win.wh; ++yy)
        for (int xx = x - win.hw; xx < x - win.hw + win.ww; ++xx) {
          const IETriple& q = pixel(xx, yy);
          const int64_t k = std::max({q.r, q.g, q.b}) + std::min({q.r, q.g, q.b});
          s1 += k;
          s2 += k * k;
        }
      dst = core.Point(pixel(x, y), s1, s2);
    }
  }
  bmp.AssignImage(out);
}

}  // namespace enhance

}  // namespace velmora
