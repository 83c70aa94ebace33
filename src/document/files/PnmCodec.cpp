// Portable bitmap, greymap and pixmap (P1 to P6), plain and raw.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/files/AtomicFile.h"
#include "document/files/ImageCodecs.h"

namespace velmora::codecs {

namespace {

// Every failure goes through Fail, which stores the message in the caller's string and returns
// false, so callers can write `return r.Fail(...)`. The string is held by reference and must
// outlive the reader.
class PnmReader {
 public:
  PnmReader(std::FILE* in, std::string& reason) : in_(in), reason_(reason) {}

  int Get() { return std::getc(in_); }

  static bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

  bool Fail(const std::string& why) {
    reason_ = why;
    return false;
  }
  // Tells a stream error from a plain end of file. errno falls back to EIO when the error set
  // none, and Read clears errno first so a stale value is not reported.
  bool FailRead() {
    if (std::ferror(in_)) return Fail(ErrnoMessage(errno ? errno : EIO));
    return Fail("unexpected end of file");
  }

  // Skips white space and comments ("#" to the end of the line). False at
  // the end of the file.
  bool SkipSpace() {
    for (;;) {
      int c = Get();
      if (c == EOF) return false;
      if (c == '#') {
        do c = Get();
        while (c != '\n' && c != '\r' && c != EOF);
        if (c == EOF) return false;
        continue;
      }
      if (!IsSpace(c)) {
        std::ungetc(c, in_);
        return true;
      }
    }
  }

  // A decimal number no greater than `max`; `what` names it in messages.
  bool Number(uint32_t max, const char* what, uint32_t& value) {
    // Digits build up in 64 bits and are checked against `max` after each one. With max
    // 0xFFFFFFFF, "4294967296" fails at its tenth digit, before the cast to 32 bits. The character
    // after the number is pushed back for the next SkipSpace or EndOfHeader.
    if (!SkipSpace()) return FailRead();
    int c = Get();
    if (c < '0' || c > '9') return Fail(std::string("invalid ") + what);
    uint64_t v = 0;
    for (; c >= '0' && c <= '9'; c = Get()) {
      v = v * 10 + static_cast<unsigned>(c - '0');
      if (v > max) return Fail(std::string(what) + " out of range");
    }
    if (c != EOF) std::ungetc(c, in_);
    value = static_cast<uint32_t>(v);
    return true;
  }

  // The single white-space character that ends the header of a raw file.
  // A comment may come before it; the comment's line end then counts.
  bool EndOfHeader() {
    // Consumes exactly one byte and skips no further white space, because the raw raster starts
    // right after it and its first byte may itself look like white space.
    int c = Get();
    if (c == '#') {
      do c = Get();
      while (c != '\n' && c != '\r' && c != EOF);
    }
    if (c == EOF) return FailRead();
    if (!IsSpace(c)) return Fail("invalid header");
    return true;
  }

  bool Read(void* data, std::size_t n) {
    errno = 0;
    if (std::fread(data, 1, n, in_) != n) return FailRead();
    return true;
  }

 private:
  std::FILE* in_;
  std::string& reason_;
};

// Sample values 0..maxval to 0..255, rounded.
std::vector<uint8_t> ScaleTable(uint32_t maxval) {
  // maxval is at least 1 here (DecodePnm refuses 0), so the division is defined. For maxval 3, v=1
  // gives (255+1)/3 = 85 and v=3 gives 255. With maxval+1 entries, every range-checked sample
  // indexes the table directly.
  std::vector<uint8_t> table(maxval + 1);
  for (uint32_t v = 0; v <= maxval; ++v) table[v] = static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
  return table;
}

bool DecodeBilevel(PnmReader& r, bool plain, IEBitmap& bmp) {
  const int w = bmp.Width();
  const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
  // Keeps only the bits of pixels inside the width. For w=10, ((9)&7)+1 = 2 and 0xFF00>>2 =
  // 0x3FC0, which truncates to 0xC0 (two pixels). For w=8 the shift is 8, giving 0xFF (the whole
  // byte).
  const uint8_t lastByteMask = static_cast<uint8_t>(0xFF00 >> (((w - 1) & 7) + 1));
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* row = bmp.ScanLine(y);
    // The row starts all black with zero padding, so plain decoding only has to set the white
    // bits.
    std::memset(row, 0, bmp.RowLen());
    if (plain) {
      for (int x = 0; x < w; ++x) {
        if (!r.SkipSpace()) return r.FailRead();
        const int c = r.Get();
        if (c != '0' && c != '1') return r.Fail("invalid pixel value");
        if (c == '0') row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));  // 0 is white in PBM
      }
    } else {
      if (!r.Read(row, rowBytes)) return false;
      // PBM's 1 is black, the bitmap's 1 is white.
      for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
      // Inverting the raw bytes also flipped the file's padding bits; the mask clears them again.
      row[rowBytes - 1] &= lastByteMask;
    }
  }
  return true;
}

void SwapRedBlue(const uint8_t* __restrict rgb, uint8_t* __restrict bgr, int n) {
  for (int x = 0; x < n; ++x) {
    bgr[3 * x] = rgb[3 * x + 2];
    bgr[3 * x + 1] = rgb[3 * x + 1];
    bgr[3 * x + 2] = rgb[3 * x];
  }
}

// Writes 24-bit rows in B, G, R order and copies a grey sample into all three bytes. Plain samples
// are range-checked by Number. Raw samples are checked here, since their bytes may exceed maxval.
bool DecodeSamples(PnmReader& r, bool plain, int channels, uint32_t maxval, IEBitmap& bmp) {
  const int w = bmp.Width();
  const std::vector<uint8_t> scale = ScaleTable(maxval);
  const std::size_t samples = static_cast<std::size_t>(w) * channels;
  const std::size_t bytesPerSample = maxval > 255 ? 2 : 1;
  std::vector<uint8_t> raw(plain ? 0 : samples * bytesPerSample);
  std::vector<uint8_t> values(samples);
  for (int y = 0; y < bmp.Height(); ++y) {
    if (plain) {
      for (std::size_t i = 0; i < samples; ++i) {
        uint32_t v;
        if (!r.Number(maxval, "sample value", v)) return false;
        values[i] = scale[v];
      }
    } else {
      if (!r.Read(raw.data(), raw.size())) return false;
      // With maxval 255 the scale table is the identity and no byte can exceed it, so both the
      // lookup and the check are skipped.
      if (maxval == 255 && channels == 3) {
        // The usual photo: bytes as they are, R and B swapped, in one pass.
        SwapRedBlue(raw.data(), bmp.ScanLine(y), w);
        continue;
      }
      for (std::size_t i = 0; i < samples; ++i) {
        // Two-byte samples are big-endian: bytes 0x01 0x00 give 256.
        const uint32_t v = bytesPerSample == 2 ? (raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
        if (v > maxval) return r.Fail("sample value out of range");
        values[i] = scale[v];
      }
    }
    uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      if (channels == 3) {
        row[3 * x] = values[3 * x + 2];
        row[3 * x + 1] = values[3 * x + 1];
        row[3 * x + 2] = values[3 * x];
      } else {
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = values[x];
      }
    }
  }
  return true;
}

bool WriteAll(std::FILE* out, const void* data, std::size_t n, std::string& reason) {
  errno = 0;
  if (std::fwrite(data, 1, n, out) == n) return true;
  reason = ErrnoMessage(errno ? errno : EIO);
  return false;
}

}  // namespace

// Reads the two-character magic, then width, height and, except for bitmaps, the maximum value. It
// checks the size against the limits and against the file's remaining length before allocating.
// The raster is then decoded into a 1-bit bitmap for P1/P4 or a 24-bit one for the others.
bool DecodePnm(std::FILE* in, const DecodeOptions& options, IEBitmap& out, std::string& reason) {
  const ImageLimits& limits = options.limits;
  PnmReader r(in, reason);
  const int p = r.Get();
  const int kind = r.Get();
  if (p != 'P' || kind < '1' || kind > '6') return r.Fail("not a PNM file");
  const bool plain = kind <= '3';
  const bool bilevel = kind == '1' || kind == '4';
  const int channels = (kind == '3' || kind == '6') ? 3 : 1;

  // Larger numbers are refused while parsing, before they can overflow.
  constexpr uint32_t kMaxNumber = 0xFFFFFFFFu;
  // Bitmaps have no maximum value in their header; the 1 only keeps the variable defined.
  uint32_t width, height, maxval = 1;
  if (!r.Number(kMaxNumber, "width", width) || !r.Number(kMaxNumber, "height", height)) return false;
  if (width == 0 || height == 0)
    return r.Fail("invalid size " + std::to_string(width) + " x " + std::to_string(height));
  if (std::string why = CheckDimensions(width, height, limits); !why.empty()) return r.Fail(why);
  if (!bilevel) {
    if (!r.Number(65535, "maximum value", maxval)) return false;
    if (maxval == 0) return r.Fail("invalid maximum value 0");
  }
  // Plain files need no single delimiter, since the next Number skips any white space itself.
  if (!plain && !r.EndOfHeader()) return false;

  // A file too short for its raster fails before the picture is allocated:
  // raw samples take a fixed size, plain ones at least a character each.
  const uint64_t samples = uint64_t{width} * height * channels;
  uint64_t minimum = samples;
  if (!plain && bilevel) minimum = (uint64_t{width} + 7) / 8 * height;
  if (!plain && maxval > 255) minimum = samples * 2;
  struct stat st {};
  // The check applies only to regular files at a known position; otherwise a short file fails
  // later in Read. Clamping the offset to the size keeps the subtraction from wrapping.
  const long offset = std::ftell(in);
  if (offset >= 0 && fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(std::min<off_t>(offset, st.st_size)) < minimum)
    return r.Fail("unexpected end of file");

  if (!AllocateBitmap(out, static_cast<int>(width), static_cast<int>(height),
                      bilevel ? IEPixelFormat::ie1g : IEPixelFormat::ie24RGB, reason))
    return false;
  // On failure `out` stays allocated, with the rows decoded so far.
  return bilevel ? DecodeBilevel(r, plain, out) : DecodeSamples(r, plain, channels, maxval, out);
}

// Always writes raw P6, P5 or P4 with maxval 255. The save parameters and the name are not used.
bool EncodePnm(std::FILE* out, const IEBitmap& bmp, const SaveParams&, const std::string&, std::string& reason) {
  if (bmp.IsEmpty()) {
    reason = "the picture is empty";
    return false;
  }
  const int w = bmp.Width(), h = bmp.Height();
  const char* magic;
  std::size_t rowBytes;
  switch (bmp.PixelFormat()) {
    case IEPixelFormat::ie24RGB:
      magic = "P6";
      rowBytes = static_cast<std::size_t>(w) * 3;
      break;
    case IEPixelFormat::ie8g:
      magic = "P5";
      rowBytes = static_cast<std::size_t>(w);
      break;
    case IEPixelFormat::ie1g:
      magic = "P4";
      rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
      break;
    default:
      reason = std::string("PNM cannot hold ") + PixelFormatName(bmp.PixelFormat()) + " pixels";
      return false;
  }
  // A 640 x 480 colour picture gives "P6\n640 480\n255\n". P4 has no maximum value line.
  std::string header = std::string(magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  if (bmp.PixelFormat() != IEPixelFormat::ie1g) header += "255\n";
  if (!WriteAll(out, header.data(), header.size(), reason)) return false;

  // Same mask as in decoding: a w of 10 keeps 0xC0 of the last byte.
  const uint8_t lastByteMask = static_cast<uint8_t>(0xFF00 >> (((w - 1) & 7) + 1));
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bmp.ScanLine(y);
    switch (bmp.PixelFormat()) {
      case IEPixelFormat::ie24RGB:
        for (int x = 0; x < w; ++x) {
          // Turns the bitmap's B, G, R order back into the R, G, B order the file uses.
          row[3 * x] = src[3 * x + 2];
          row[3 * x + 1] = src[3 * x + 1];
          row[3 * x + 2] = src[3 * x];
        }
        break;
      case IEPixelFormat::ie1g:
        // PBM's 1 is black; the padding bits are written as 0.
        for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~src[i]);
        row[rowBytes - 1] &= lastByteMask;
        break;
      default:
        // Grey rows are already one byte per pixel, as P5 stores them.
        std::memcpy(row.data(), src, rowBytes);
        break;
    }
    if (!WriteAll(out, row.data(), rowBytes, reason)) return false;
  }
  return true;
}

}  // namespace velmora::codecs
