// Camera photos built byte by byte for the metadata tests: an EXIF block
// laid out the way cameras write it (first directory, Exif, interoperability
// and GPS directories, the thumbnail's directory and its JPEG, a maker's
// note holding an offset counted from the block's start), an ICC profile,
// and a JPEG file carrying both.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "document/files/ImageFile.h"

namespace velmora::test {

using Bytes = std::vector<uint8_t>;

inline Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void PutFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct CraftTag {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  Bytes value;  // in the block's byte order
};

class TiffCraft {
 public:
  explicit TiffCraft(bool little) : little_(little) {}
  bool Little() const { return little_; }

  Bytes U16(uint32_t v) const {
    return little_ ? Bytes{uint8_t(v), uint8_t(v >> 8)} : Bytes{uint8_t(v >> 8), uint8_t(v)};
  }
  Bytes U32(uint32_t v) const {
    return little_ ? Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}
                   : Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  }
  uint32_t ReadU32(const Bytes& b, std::size_t at) const {
    return little_ ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24
                   : uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
  }
  void PutU32(Bytes& b, std::size_t at, uint32_t v) const {
    const Bytes x = U32(v);
    std::copy(x.begin(), x.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void PutU16(Bytes& b, std::size_t at, uint32_t v) const {
    const Bytes x = U16(v);
    std::copy(x.begin(), x.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
  }

  CraftTag Short(uint16_t tag, uint32_t v) const { return {tag, 3, 1, U16(v)}; }
  CraftTag Long(uint16_t tag, uint32_t v) const { return {tag, 4, 1, U32(v)}; }
  CraftTag Ascii(uint16_t tag, const std::string& text) const {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return {tag, 2, static_cast<uint32_t>(b.size()), b};
  }
  CraftTag Rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values) const {
    Bytes b;
    for (const auto& [n, d] : values) {
      const Bytes x = U32(n), y = U32(d);
      b.insert(b.end(), x.begin(), x.end());
      b.insert(b.end(), y.begin(), y.end());
    }
    return {tag, 5, static_cast<uint32_t>(values.size()), b};
  }
  CraftTag Raw(uint16_t tag, uint16_t type, const Bytes& bytes) const {
    return {tag, type, static_cast<uint32_t>(bytes.size()), bytes};
  }

 private:
  bool little_;
};

// Where the parts of a crafted block are, for tests that damage them.
struct CraftedExif {
  Bytes tiff;
  bool little = true;
  uint32_t ifd0 = 0, exif = 0, interop = 0, gps = 0, ifd1 = 0;
  uint32_t makerNote = 0, makerNoteSize = 0;
  uint32_t thumbnail = 0;
};

struct CameraOptions {
  bool little = true;
  int orientation = 6;
  uint32_t width = 4000, height = 3000;  // as the camera recorded them
  Bytes thumbnail;                       // JPEG of the thumbnail's directory; none when empty
  std::size_t makerNoteSize = 64;        // 0: no maker's note
};

// The GPS directory of every crafted photo: 48°51'29.6" N, 2°17'40.2" E,
// 35 m, plus a version.
inline std::vector<CraftTag> GpsTags(const TiffCraft& t) {
  return {t.Raw(0x0000, 1, {2, 3, 0, 0}),
          t.Ascii(0x0001, "N"),
          t.Rationals(0x0002, {{48, 1}, {51, 1}, {296, 10}}),
          t.Ascii(0x0003, "E"),
          t.Rationals(0x0004, {{2, 1}, {17, 1}, {402, 10}}),
          t.Rationals(0x0006, {{35, 1}})};
}

inline CraftedExif CameraExif(const CameraOptions& o) {
  const TiffCraft t(o.little);
  enum { kIfd0, kExif, kInterop, kGps, kIfd1, kCount };
  std::vector<CraftTag> dirs[kCount];
  dirs[kIfd0] = {t.Ascii(0x010F, "Velmora Optics"), t.Ascii(0x0110, "VC-1"), t.Short(0x0112, o.orientation),
                 t.Rationals(0x011A, {{72, 1}}), t.Ascii(0x0132, "2026:07:14 18:30:05"),
                 t.Long(0x8769, 0), t.Long(0x8825, 0)};
  dirs[kExif] = {t.Rationals(0x829A, {{1, 250}}), t.Ascii(0x9003, "2026:07:14 18:30:05"),
                 t.Long(0xA002, o.width), t.Long(0xA003, o.height), t.Long(0xA005, 0)};
  Bytes note;
  if (o.makerNoteSize > 0) {
    note.assign(std::max<std::size_t>(o.makerNoteSize, 16), 0);
    std::memcpy(note.data(), "VELMNOTE", 8);
    for (std::size_t i = 16; i < note.size(); ++i) note[i] = static_cast<uint8_t>(i * 7);
    dirs[kExif].insert(dirs[kExif].begin() + 2, t.Raw(0x927C, 7, note));  // tags stay in order
  }
  dirs[kInterop] = {t.Ascii(0x0001, "R98")};
  dirs[kGps] = GpsTags(t);
  if (!o.thumbnail.empty())
    dirs[kIfd1] = {t.Short(0x0103, 6), t.Long(0x0201, 0), t.Long(0x0202, static_cast<uint32_t>(o.thumbnail.size()))};

  // Each directory's table, then its values; the thumbnail last.
  CraftedExif c;
  c.little = o.little;
  Bytes& b = c.tiff;
  b = o.little ? Bytes{'I', 'I', 42, 0} : Bytes{'M', 'M', 0, 42};
  b.resize(8);
  uint32_t table[kCount] = {};
  std::vector<std::pair<std::size_t, std::size_t>> valueAt[kCount];  // (entry, offset)
  for (int d = 0; d < kCount; ++d) {
    if (dirs[d].empty()) continue;
    table[d] = static_cast<uint32_t>(b.size());
    b.resize(b.size() + 2 + 12 * dirs[d].size() + 4);
    for (std::size_t i = 0; i < dirs[d].size(); ++i)
      if (dirs[d][i].value.size() > 4) {
        valueAt[d].push_back({i, b.size()});
        if (d == kExif && dirs[d][i].tag == 0x927C) {
          c.makerNote = static_cast<uint32_t>(b.size());
          c.makerNoteSize = static_cast<uint32_t>(note.size());
          // The maker's own directory points at its data from the block's start.
          t.PutU32(dirs[d][i].value, 8, c.makerNote + 16);
        }
        b.insert(b.end(), dirs[d][i].value.begin(), dirs[d][i].value.end());
        if (b.size() & 1) b.push_back(0);
      }
  }
  if (!o.thumbnail.empty()) {
    c.thumbnail = static_cast<uint32_t>(b.size());
    b.insert(b.end(), o.thumbnail.begin(), o.thumbnail.end());
  }
  c.ifd0 = table[kIfd0], c.exif = table[kExif], c.interop = table[kInterop], c.gps = table[kGps], c.ifd1 = table[kIfd1];
  t.PutU32(b, 4, c.ifd0);
  for (int d = 0; d < kCount; ++d) {
    if (dirs[d].empty()) continue;
    t.PutU16(b, table[d], static_cast<uint32_t>(dirs[d].size()));
    for (std::size_t i = 0; i < dirs[d].size(); ++i) {
      CraftTag e = dirs[d][i];
      if (e.tag == 0x8769 && d == kIfd0) e.value = t.U32(c.exif);
      if (e.tag == 0x8825 && d == kIfd0) e.value = t.U32(c.gps);
      if (e.tag == 0xA005 && d == kExif) e.value = t.U32(c.interop);
      if (e.tag == 0x0201 && d == kIfd1) e.value = t.U32(c.thumbnail);
      const std::size_t at = table[d] + 2 + 12 * i;
      t.PutU16(b, at, e.tag);
      t.PutU16(b, at + 2, e.type);
      t.PutU32(b, at + 4, e.count);
      if (e.value.size() <= 4) {
        Bytes v = e.value;
        v.resize(4, 0);
        std::copy(v.begin(), v.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 8));
      } else {
        for (const auto& [entry, offset] : valueAt[d])
          if (entry == i) t.PutU32(b, at + 8, static_cast<uint32_t>(offset));
      }
    }
    t.PutU32(b, table[d] + 2 + 12 * dirs[d].size(), d == kIfd0 ? table[kIfd1] : 0);
  }
  return c;
}

// A small ICC profile for `space` ("RGB ", "GRAY", "CMYK"): the header, the
// white point and a private tag of varied bytes, enough for libpng's checks
// (which, in Debian's libpng, refuse a compressed profile under 92 bytes).
inline Bytes CraftIcc(const char* space) {
  Bytes p(164 + 12 + 256, 0);
  auto put32 = [&](std::size_t at, uint32_t v) {
    p[at] = uint8_t(v >> 24), p[at + 1] = uint8_t(v >> 16), p[at + 2] = uint8_t(v >> 8), p[at + 3] = uint8_t(v);
  };
  put32(0, static_cast<uint32_t>(p.size()));
  put32(8, 0x02100000);
  std::memcpy(p.data() + 12, "mntr", 4);
  std::memcpy(p.data() + 16, space, 4);
  std::memcpy(p.data() + 20, "XYZ ", 4);
  std::memcpy(p.data() + 36, "acsp", 4);
  put32(68, 0x0000F6D6), put32(72, 0x00010000), put32(76, 0x0000D32D);  // D50
  put32(128, 2);
  std::memcpy(p.data() + 132, "wtpt", 4);
  put32(136, 156), put32(140, 20);
  std::memcpy(p.data() + 144, "vlmr", 4);
  put32(148, 176), put32(152, 256);
  std::memcpy(p.data() + 156, "XYZ ", 4);
  put32(164, 0x0000F351), put32(168, 0x00010000), put32(172, 0x000116CC);
  uint32_t x = 2463534242u;
  for (std::size_t i = 176; i < p.size(); ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    p[i] = static_cast<uint8_t>(x);
  }
  return p;
}

// `jpeg` with an APP1 segment holding `payload` and the profile in APP2
// chunks of at most `chunk` bytes each, right after the JFIF header.
// `sequence` numbers the chunks (1-based); empty numbers them in order.
inline Bytes WithSegments(const Bytes& jpeg, const Bytes& app1Payload, const Bytes& icc, std::size_t chunk = 65519,
                          std::vector<int> sequence = {}) {
  std::size_t at = 2;
  if (jpeg.size() > 4 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
  Bytes segments;
  auto add = [&](uint8_t marker, const Bytes& payload) {
    const std::size_t len = payload.size() + 2;
    segments.insert(segments.end(), {0xFF, marker, uint8_t(len >> 8), uint8_t(len)});
    segments.insert(segments.end(), payload.begin(), payload.end());
  };
  if (!app1Payload.empty()) add(0xE1, app1Payload);
  const std::size_t chunks = icc.empty() ? 0 : (icc.size() + chunk - 1) / chunk;
  for (std::size_t i = 0; i < chunks; ++i) {
    Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    p.push_back(static_cast<uint8_t>(i < sequence.size() ? sequence[i] : int(i) + 1));
    p.push_back(static_cast<uint8_t>(chunks));
    p.insert(p.end(), icc.begin() + static_cast<std::ptrdiff_t>(i * chunk),
             icc.begin() + static_cast<std::ptrdiff_t>(std::min(icc.size(), (i + 1) * chunk)));
    add(0xE2, p);
  }
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), segments.begin(), segments.end());
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return out;
}

inline Bytes ExifPayload(const Bytes& tiff) {
  static constexpr uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  Bytes p(sizeof kHeader + tiff.size());
  std::copy(std::begin(kHeader), std::end(kHeader), p.begin());
  std::copy(tiff.begin(), tiff.end(), p.begin() + sizeof kHeader);
  return p;
}

// A JPEG of `pixels` (stored sideways when the block says so) carrying the
// block and the profile.
inline Bytes CameraJpeg(const IEBitmap& pixels, const Bytes& tiff, const Bytes& icc) {
  Bytes plain;
  SaveParams p;
  p.jpegQuality = 95;
  if (!WriteJPEGToMemory(pixels, p, plain)) return {};
  return WithSegments(plain, tiff.empty() ? Bytes{} : ExifPayload(tiff), icc);
}

}  // namespace velmora::test
