/*
 * Holds the pixel buffer behind IEBitmap: format tables, choosing and allocating row storage,
 * copies, the alpha channel, resizing, filling, moving pixels to another storage and format
 * conversion. Allocate records size, format and row length, then AllocateStore gets a PixelStore
 * by location: heap, anonymous mapping, an unlinked mapped temporary file, or the registered
 * standard-bitmap factory. The memory and file stores point top at the last row of their block
 * with a negative stride, so ScanLine(0) is the top row of bottom-up data. The alpha channel is a
 * separate ie8g IEBitmap owned through alpha_, with allOpaque_ kept beside it. Resize and
 * ConvertFormat build a fresh bitmap under the same location and move it in, so when allocation
 * fails the old bitmap is left as it was.
 */
#include "imaging/IEBitmap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "imaging/Color.h"
#include "imaging/FormatConvert.h"
#include "imaging/Parallel.h"

namespace velmora {

// Indexed by the format's ordinal, so the table must follow the enum order; ie24RGB (5) gives 24,
// and values outside the enum give 0.
int BitsPerPixel(IEPixelFormat f) {
  static constexpr int bits[kPixelFormatCount] = {0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
  int i = static_cast<int>(f);
  return i >= 0 && i < kPixelFormatCount ? bits[i] : 0;
}

const char* PixelFormatName(IEPixelFormat f) {
  static constexpr const char* names[kPixelFormatCount] = {"ienull", "ie1g",    "ie8p",    "ie8g",
                                                           "ie16g",  "ie24RGB", "ie32f",   "ieCMYK",
                                                           "ieRGB48", "ieCIELab", "ie32RGB"};
  int i = static_cast<int>(f);
  return i >= 0 && i < kPixelFormatCount ? names[i] : "?";
}

// ---------------------------------------------------------------------------
// Storage

namespace {

// Blocks of at least 1 MiB come from an anonymous mapping, whose pages arrive zeroed; smaller ones
// come from aligned_alloc, whose contents are unspecified.
constexpr std::size_t kSystemBlock = 1 << 20;  // from here on, zeroed pages from the system
// Only the threshold for AdviseHugePages; nothing is advised unless that is called.
constexpr std::size_t kHugeBlock = 8 << 20;    // from here on, huge ones on request

// mapped_ records how base_ was obtained so the destructor pairs munmap with mmap and free with
// aligned_alloc; size_ is the length munmap needs.
class MemoryStore final : public PixelStore {
 public:
  MemoryStore(uint8_t* base, std::size_t size, bool mapped) : base_(base), size_(size), mapped_(mapped) {}
  ~MemoryStore() override {
    if (mapped_)
      munmap(base_, size_);
    else
      std::free(base_);
  }
  IELocation Kind() const override { return IELocation::ieMemory; }
  // Heap blocks are always under kSystemBlock and so below kHugeBlock; madvise's result is
  // ignored, the advice being only a hint.
  void AdviseHugePages() override {
    if (mapped_ && size_ >= kHugeBlock) madvise(base_, size_, MADV_HUGEPAGE);
  }
  uint8_t* base_;
  std::size_t size_;
  bool mapped_;
};

// Pixels of a picture too large for memory: a temporary file "IMG…" in the
// system's temporary folder, mapped into memory. The name is removed as
// soon as the mapping exists, so a crash never leaves the file behind.
class FileStore final : public PixelStore {
 public:
  // The mapping keeps the file alive after its descriptor is closed; with the name already
  // unlinked, the file's space is released when munmap drops the last reference.
  FileStore(uint8_t* base, std::size_t size) : base_(base), size_(size) {}
  ~FileStore() override { munmap(base_, size_); }
  IELocation Kind() const override { return IELocation::ieFile; }
  uint8_t* base_;
  std::size_t size_;
};

// Null until SetStandardBitmapProvider; while null, an ieTBitmap allocation gets no store and
// SetLocation(ieTBitmap) throws.
StandardBitmapFactory gStandardFactory = nullptr;

// 0 means not yet computed: MemoryLimit fills it on first use, and SetMemoryLimit(0) makes the
// next call compute it again.
std::atomic<std::size_t> gMemoryLimit{0};

// Physical memory is multiplied in double so pages times page size cannot overflow long; 8 GiB
// gives trunc(8589934592 / 1.3) = 6607641993 bytes, and a failed sysconf gives 32 MiB.
std::size_t ComputeMemoryLimit() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 33'554'432;
  double total = static_cast<double>(pages) * static_cast<double>(pageSize);
  return static_cast<std::size_t>(std::trunc(total / 1.3));
}

std::unique_ptr<PixelStore> MakeMemoryStore(std::size_t size, std::size_t rowLen, int height) {
  uint8_t* base = nullptr;
  bool mapped = false;
  // A request for 0 bytes becomes 1, so both allocators always receive a non-zero size.
  std::size_t bytes = std::max<std::size_t>(size, 1);
  if (bytes >= kSystemBlock) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    base = static_cast<uint8_t*>(p);
    mapped = true;
  } else {
    // aligned_alloc needs a size that is a multiple of the alignment: 100 bytes become 128. size_
    // keeps the unrounded count, which only the mapped branch uses.
    std::size_t rounded = (bytes + 31) / 32 * 32;
    base = static_cast<uint8_t*>(std::aligned_alloc(32, rounded));
    if (!base) return nullptr;
  }
  auto store = std::make_unique<MemoryStore>(base, bytes, mapped);
  // Rows are bottom-up, so the top row sits at the end of the block: rowLen 12 and height 3 give
  // top = base + 24, and ScanLine(2) = base. height is at least 1 on every path that reaches here.
  store->top = base + rowLen * static_cast<std::size_t>(height - 1);
  store->stride = -static_cast<std::ptrdiff_t>(rowLen);
  return store;
}

std::unique_ptr<PixelStore> MakeFileStore(std::size_t size, std::size_t rowLen, int height) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return nullptr;
  // mkstemp replaces the XXXXXX in place, hence the writable buffer of templ.
  std::string templ = (dir / "IMGXXXXXX").string();
  int fd = mkstemp(templ.data());
  if (fd < 0) return nullptr;
  // Unlinked right away; the open descriptor keeps the file until it is mapped.
  unlink(templ.c_str());
  // Extends the empty file to the full size; the new bytes read as zero.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return nullptr;
  }
  // MAP_SHARED makes written pixels go to the file itself rather than to private copy-on-write
  // memory.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  auto store = std::make_unique<FileStore>(static_cast<uint8_t*>(p), size);
  store->top = store->base_ + rowLen * static_cast<std::size_t>(height - 1);
  store->stride = -static_cast<std::ptrdiff_t>(rowLen);
  return store;
}

}  // namespace

void SetStandardBitmapProvider(StandardBitmapFactory factory) { gStandardFactory = factory; }

// Concurrent first calls may each compute the limit; they store the same number.
std::size_t IEBitmap::MemoryLimit() {
  std::size_t v = gMemoryLimit.load();
  if (v == 0) {
    v = ComputeMemoryLimit();
    gMemoryLimit.store(v);
  }
  return v;
}

void IEBitmap::SetMemoryLimit(std::size_t bytes) { gMemoryLimit.store(bytes); }

// Bits per row rounded up to a multiple of 32, in bytes: width 5 in ie24RGB is 120 bits, (120 +
// 31) / 32 = 4 words, 16 bytes; width 33 in ie1g gives 8 bytes.
std::size_t IEBitmap::RowLenFor(int width, IEPixelFormat format) {
  return ((static_cast<std::size_t>(width) * BitsPerPixel(format) + 31) / 32) * 4;
}

// ---------------------------------------------------------------------------
// Life cycle

IEBitmap::~IEBitmap() = default;

IEBitmap::IEBitmap(IEBitmap&& o) noexcept { *this = std::move(o); }

// The self check matters because the exchanges would otherwise zero the object before reading it.
// The source is left empty, with location ieAuto.
IEBitmap& IEBitmap::operator=(IEBitmap&& o) noexcept {
  if (this == &o) return *this;
  width_ = std::exchange(o.width_, 0);
  height_ = std::exchange(o.height_, 0);
  format_ = std::exchange(o.format_, IEPixelFormat::ieNone);
  rowLen_ = std::exchange(o.rowLen_, 0);
  store_ = std::move(o.store_);
  palette_ = std::move(o.palette_);
  alpha_ = std::move(o.alpha_);
  allOpaque_ = std::exchange(o.allOpaque_, true);
  location_ = std::exchange(o.location_, IELocation::ieAuto);
  return *this;
}

void IEBitmap::AdviseHugePages() {
  if (store_) store_->AdviseHugePages();
}

// format_ and location_ are kept, so a later Allocate uses the same storage kind.
void IEBitmap::Free() {
  store_.reset();
  palette_.reset();
  alpha_.reset();
  width_ = height_ = 0;
  rowLen_ = 0;
  allOpaque_ = true;
}

// Needs width_, height_, format_ and rowLen_ already set. The old store is released before the new
// one is made. ieTBitmap has no fallback; ieFile falls back to memory; ieAuto tries a file only
// from MemoryLimit on, so with a 32 MiB limit a 40 MiB picture goes to a file first.
bool IEBitmap::AllocateStore(IELocation where) {
  std::size_t size = rowLen_ * static_cast<std::size_t>(height_);
  store_.reset();
  switch (where) {
    case IELocation::ieTBitmap:
      if (gStandardFactory) store_ = gStandardFactory(width_, height_, format_, rowLen_);
      break;
    case IELocation::ieFile:
      store_ = MakeFileStore(size, rowLen_, height_);
      if (!store_) store_ = MakeMemoryStore(size, rowLen_, height_);
      break;
    case IELocation::ieAuto:
      if (size >= MemoryLimit()) store_ = MakeFileStore(size, rowLen_, height_);
      if (!store_) store_ = MakeMemoryStore(size, rowLen_, height_);
      break;
    case IELocation::ieMemory:
      store_ = MakeMemoryStore(size, rowLen_, height_);
      break;
  }
  return store_ != nullptr;
}

// ie16g passes here; the callers turn it into ie8g for standard bitmaps.
static void CheckStandardBitmapFormat(IEPixelFormat f) {
  switch (f) {
    case IEPixelFormat::ie32f:
      throw IEBitmapError("ie32f pixel format not allowed when Location=ieTBitmap");
    case IEPixelFormat::ieCMYK:
      throw IEBitmapError("ieCMYK pixel format not allowed when Location=ieTBitmap");
    case IEPixelFormat::ieRGB48:
      throw IEBitmapError("ieRGB48 pixel format not allowed when Location=ieTBitmap");
    case IEPixelFormat::ieCIELab:
      throw IEBitmapError("ieCIELab pixel format not allowed when Location=ieTBitmap");
    default:
      break;
  }
}

bool IEBitmap::Allocate(int width, int height, IEPixelFormat format) {
  // Refused before anything is discarded, so the bitmap stays whole.
  if (location_ == IELocation::ieTBitmap && width > 0 && height > 0) {
    CheckStandardBitmapFormat(format);
    if (format == IEPixelFormat::ie16g) format = IEPixelFormat::ie8g;
  }
  alpha_.reset();
  store_.reset();
  palette_.reset();
  allOpaque_ = true;
  // Returns true only when a size is exactly 0; a negative size with the other non-zero, or ieNone
  // with positive sizes, returns false. The format is recorded either way.
  if (width <= 0 || height <= 0 || format == IEPixelFormat::ieNone) {
    width_ = height_ = 0;
    rowLen_ = 0;
    format_ = format;
    return width == 0 || height == 0;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  rowLen_ = RowLenFor(width, format);
  if (format == IEPixelFormat::ie8p) {
    // A new palette is all black (0, 0, 0). On failure Free leaves an empty bitmap that keeps the
    // format.
    palette_.reset(new (std::nothrow) IETriple[256]());
    if (!palette_) {
      Free();
      return false;
    }
  }
  // Heap rows start with unspecified bytes, mapped rows zeroed; callers that need a value fill
  // them.
  if (!AllocateStore(location_)) {
    Free();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Copies

// Rows are copied on all cores: the copy of a photo (an undo copy, say)
// first touches every page of fresh memory, which costs more than the copy.
static void CopyRows(const IEBitmap& src, IEBitmap& dst) {
  // Copies only the overlap: the shorter row length and the fewer rows of the two bitmaps.
  const std::size_t n = std::min(src.RowLen(), dst.RowLen());
  ParallelRows(0, std::min(src.Height(), dst.Height()), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) std::memcpy(dst.ScanLine(y), src.ScanLine(y), n);
  });
}

void IEBitmap::AssignImage(const IEBitmap& source) {
  if (this == &source) return;
  // Allocate resets alpha_, so the channel is held aside and put back, leaving this bitmap's alpha
  // untouched as the header promises.
  std::unique_ptr<IEBitmap> keepAlpha = std::move(alpha_);
  // A picture of the same shape keeps its rows: the undo and commit copies
  // of a large photo are made again and again, and fresh pages would each
  // be cleared by the system first.
  const bool sameShape = store_ && width_ == source.width_ && height_ == source.height_ &&
                         format_ == source.format_ && (format_ != IEPixelFormat::ie8p || palette_);
  // An ie8p store without a palette forces a reallocation so a palette exists. If Allocate fails
  // the bitmap is empty and nothing is copied.
  if (!sameShape) Allocate(source.width_, source.height_, source.format_);
  alpha_ = std::move(keepAlpha);
  if (!IsEmpty()) {
    CopyRows(source, *this);
    if (palette_ && source.palette_) std::memcpy(palette_.get(), source.palette_.get(), 256 * sizeof(IETriple));
  }
  allOpaque_ = false;
}

void IEBitmap::Assign(const IEBitmap& source) {
  if (this == &source) return;
  // The alpha copy below goes through AssignImage, so an existing channel of the same shape keeps
  // its rows.
  AssignImage(source);
  allOpaque_ = source.allOpaque_;
  if (source.alpha_) {
    if (!alpha_) alpha_ = std::make_unique<IEBitmap>();
    alpha_->AssignImage(*source.alpha_);
  } else {
    alpha_.reset();
  }
}

// ---------------------------------------------------------------------------
// Alpha channel

IEBitmap& IEBitmap::AlphaChannel() {
  // Created lazily at the current size and filled with 255, so setting the flag to true is
  // accurate; for an empty bitmap the channel is empty too and the fill is skipped.
  if (!alpha_) {
    alpha_ = std::make_unique<IEBitmap>();
    alpha_->Allocate(width_, height_, IEPixelFormat::ie8g);
    if (!alpha_->IsEmpty()) alpha_->Fill(255);
    allOpaque_ = true;
  }
  return *alpha_;
}

void IEBitmap::SetAlpha(int x, int y, uint8_t v) {
  IEBitmap& a = AlphaChannel();
  // The channel is created even when the coordinates are out of range. Writing 255 never sets the
  // flag back to true.
  if (x < 0 || y < 0 || x >= a.width_ || y >= a.height_) return;
  a.ScanLine(y)[x] = v;
  if (v != 255) allOpaque_ = false;
}

uint8_t IEBitmap::Alpha(int x, int y) const {
  // Never creates a channel, unlike SetAlpha.
  if (!alpha_ || x < 0 || y < 0 || x >= alpha_->width_ || y >= alpha_->height_) return 255;
  return alpha_->ScanLine(y)[x];
}

void IEBitmap::ClearAlphaNoCopy() {
  alpha_.reset();
  allOpaque_ = true;
}

void IEBitmap::RemoveAlphaChannel(bool merge, uint32_t color) {
  // Only ie24RGB pixels are merged; for other formats, or with merge false, the channel is simply
  // dropped.
  if (merge && alpha_ && format_ == IEPixelFormat::ie24RGB) {
    IETriple bg = ColorToTriple(color);
    // The shift floors, as in the selection blend: an opaque black pixel
    // stays black over white (cutting toward zero would make it 1).
    const int cb = bg.b, cg = bg.g, cr = bg.r;
    for (int y = 0; y < height_; ++y) {
      uint8_t* p = ScanLine(y);
      const uint8_t* a = alpha_->ScanLine(y);
      for (int x = 0; x < width_; ++x, p += 3) {
        // a * 1024 >> 18 equals a / 256 with flooring: alpha 128, pixel 200 and background 0 give
        // 0 + (200 * 131072 >> 18) = 100; alpha 255, pixel 0 over 255 gives floor(-254.004) =
        // -255, so 0.
        const int w = a[x] * 1024;
        p[0] = static_cast<uint8_t>(cb + (((p[0] - cb) * w) >> 18));
        p[1] = static_cast<uint8_t>(cg + (((p[1] - cg) * w) >> 18));
        p[2] = static_cast<uint8_t>(cr + (((p[2] - cr) * w) >> 18));
      }
    }
  }
  ClearAlphaNoCopy();
}

// ---------------------------------------------------------------------------
// Size changes

void IEBitmap::SetWidth(int w) {
  if (w == width_) return;
  // Fill 0, alpha 255, content kept at the left and top.
  Resize(w, height_, 0, 255, 0, 0);
  allOpaque_ = false;
}

void IEBitmap::SetHeight(int h) {
  if (h == height_) return;
  Resize(width_, h, 0, 255, 0, 0);
  allOpaque_ = false;
}

// Offset of the old content inside the new size for one axis.
static int AlignOffset(int oldSize, int newSize, int align) {
  // Integer division truncates toward zero: centring 10 in 15 gives 2; centring 15 in 10 gives -2,
  // cutting 2 columns on the left and 3 on the right.
  switch (align) {
    case 1:
      return (newSize - oldSize) / 2;
    case 2:
      return newSize - oldSize;
    default:
      return 0;
  }
}

void IEBitmap::Resize(int w, int h, double fill, double alphaFill, int horizontalAlign, int verticalAlign) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width_ && h == height_) return;
  IEBitmap next;
  next.location_ = location_;
  // If the new storage cannot be had, the bitmap stays as it was.
  if (!next.Allocate(w, h, format_)) return;
  // An empty target size drops pixels, palette and alpha altogether.
  if (next.IsEmpty()) {
    *this = std::move(next);
    allOpaque_ = false;
    return;
  }
  if (palette_ && next.palette_) std::memcpy(next.palette_.get(), palette_.get(), 256 * sizeof(IETriple));
  const int dx = AlignOffset(width_, w, horizontalAlign);
  const int dy = AlignOffset(height_, h, verticalAlign);
  // Filled before the copy so only the uncovered border keeps the fill value.
  next.Fill(fill);
  if (!IsEmpty()) {
    // dx/dy negative: the content is cut on the opposite side(s).
    CopyRectTo(next, std::max(0, -dx), std::max(0, -dy), std::max(0, dx), std::max(0, dy), width_, height_);
  }
  if (alpha_) {
    // The new channel starts as alphaFill everywhere, and the old alpha is copied at the same
    // offsets as the pixels.
    IEBitmap& na = next.AlphaChannel();
    na.Fill(alphaFill);
    if (!IsEmpty())
      alpha_->CopyRectTo(na, std::max(0, -dx), std::max(0, -dy), std::max(0, dx), std::max(0, dy), width_, height_);
  }
  IELocation loc = location_;
  *this = std::move(next);
  location_ = loc;
  // The border may have been filled with a value other than 255, so opacity is no longer known.
  allOpaque_ = false;
}

void IEBitmap::SetBit(int x, int y, bool white) {
  uint8_t& byte = ScanLine(y)[x >> 3];
  // Bit 7 is the leftmost pixel: x = 10 is byte 1, mask 0x80 >> 2 = 0x20. Coordinates are not
  // checked.
  const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = white ? (byte | m) : (byte & ~m);
}

void IEBitmap::FillRect(int x1, int y1, int x2, int y2, double value) {
  if (IsEmpty()) return;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  if (x1 > x2 || y1 > y2) return;
  const double tv = std::trunc(value);
  // The clamp spans both int32 and uint32, so negative integers and 32-bit colours both pass; 1e12
  // becomes 4294967295. Narrow formats keep the low bits: 300 in ie8g becomes 44.
  const int64_t v = static_cast<int64_t>(std::clamp(tv, -2147483648.0, 4294967295.0));
  const int n = x2 - x1 + 1;
  for (int y = y1; y <= y2; ++y) {
    uint8_t* row = ScanLine(y);
    switch (format_) {
      case IEPixelFormat::ie1g:
        // Any non-zero value makes the pixel white.
        for (int x = x1; x <= x2; ++x) SetBit(x, y, v != 0);
        break;
      case IEPixelFormat::ie8p:
      case IEPixelFormat::ie8g:
        std::memset(row + x1, static_cast<uint8_t>(v), n);
        break;
      case IEPixelFormat::ie16g: {
        auto* p = reinterpret_cast<uint16_t*>(row) + x1;
        std::fill(p, p + n, static_cast<uint16_t>(v));
        break;
      }
      case IEPixelFormat::ie24RGB: {
        const IETriple t = ColorToTriple(static_cast<uint32_t>(v));
        auto* p = reinterpret_cast<IETriple*>(row) + x1;
        std::fill(p, p + n, t);
        break;
      }
      case IEPixelFormat::ie32f: {
        auto* p = reinterpret_cast<float*>(row) + x1;
        // Uses the truncated value before the clamp.
        std::fill(p, p + n, static_cast<float>(tv));
        break;
      }
      case IEPixelFormat::ie32RGB: {
        const IETriple t = ColorToTriple(static_cast<uint32_t>(v));
        for (int x = x1; x <= x2; ++x) {
          uint8_t* p = row + 4 * x;
          p[0] = t.b, p[1] = t.g, p[2] = t.r, p[3] = 0;
        }
        break;
      }
      case IEPixelFormat::ieCMYK: {
        const uint32_t u = static_cast<uint32_t>(v);
        // The 32-bit value is copied in the host's byte order, one byte per channel.
        for (int x = x1; x <= x2; ++x) std::memcpy(row + 4 * x, &u, 4);
        break;
      }
      case IEPixelFormat::ieRGB48: {
        const IETriple t = ColorToTriple(static_cast<uint32_t>(v));
        for (int x = x1; x <= x2; ++x) {
          auto* p = reinterpret_cast<uint16_t*>(row + 6 * x);
          // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535.
          p[0] = static_cast<uint16_t>(t.b * 257), p[1] = static_cast<uint16_t>(t.g * 257),
          p[2] = static_cast<uint16_t>(t.r * 257);
        }
        break;
      }
      case IEPixelFormat::ieCIELab: {
        const IETriple t = ColorToTriple(static_cast<uint32_t>(v));
        for (int x = x1; x <= x2; ++x) std::memcpy(row + 3 * x, &t, 3);
        break;
      }
      default:
        break;
    }
  }
}

void IEBitmap::CopyRectTo(IEBitmap& dest, int sx, int sy, int dx, int dy, int w, int h) const {
  if (IsEmpty() || dest.IsEmpty()) return;
  const bool bitsToRGB = format_ == IEPixelFormat::ie1g && dest.format_ == IEPixelFormat::ie24RGB;
  // Any other format mismatch does nothing.
  if (format_ != dest.format_ && !bitsToRGB) return;
  // Clip against the source and the destination.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, width_ - sx, dest.width_ - dx});
  h = std::min({h, height_ - sy, dest.height_ - dy});
  if (w <= 0 || h <= 0) return;
  const int bpp = BitCount();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = ScanLine(sy + y);
    uint8_t* d = dest.ScanLine(dy + y);
    if (bitsToRGB) {
      for (int x = 0; x < w; ++x) {
        // Each source bit becomes 0 or 255 in all three bytes of the target pixel.
        const uint8_t v = ((s[(sx + x) >> 3] >> (7 - ((sx + x) & 7))) & 1) ? 255 : 0;
        std::memset(d + 3 * (dx + x), v, 3);
      }
    } else if (bpp == 1) {
      // Bit by bit, because source and destination bit offsets within a byte may differ.
      for (int x = 0; x < w; ++x) dest.SetBit(dx + x, dy + y, (s[(sx + x) >> 3] >> (7 - ((sx + x) & 7))) & 1);
    } else {
      const int bytes = bpp / 8;
      std::memcpy(d + static_cast<std::size_t>(dx) * bytes, s + static_cast<std::size_t>(sx) * bytes,
                  static_cast<std::size_t>(w) * bytes);
    }
  }
}

// ---------------------------------------------------------------------------
// Location

void IEBitmap::SetLocation(IELocation location) {
  if (location == IELocation::ieTBitmap) {
    // Checked before anything changes; a missing factory throws even for an empty bitmap.
    CheckStandardBitmapFormat(format_);
    if (!gStandardFactory) throw IEBitmapError("standard bitmaps are not available");
  }
  // Nothing to do when the location is unchanged and the pixels are already in that kind of store,
  // the bitmap is empty, or the location is ieAuto.
  if (location == location_ && (IsEmpty() || store_->Kind() == location || location == IELocation::ieAuto)) return;
  if (IsEmpty()) {
    // For an empty bitmap only the location is recorded; the next Allocate uses it.
    location_ = location;
    return;
  }
  // Converted while location_ still holds the old location, so the conversion allocates in the old
  // storage.
  if (location == IELocation::ieTBitmap && format_ == IEPixelFormat::ie16g) ConvertFormat(IEPixelFormat::ie8g);
  std::unique_ptr<PixelStore> old = std::move(store_);
  const IELocation oldLocation = location_;
  // The old store is kept until the copy is done; when the new one fails it is put back, and only
  // the ieTBitmap case throws.
  if (!AllocateStore(location)) {
    store_ = std::move(old);
    location_ = oldLocation;
    if (location == IELocation::ieTBitmap) throw IEBitmapError("not enough memory for a standard bitmap");
    return;
  }
  location_ = location;
  // Each store's own top and stride are used because the strides can differ in sign, bottom-up
  // memory against top-down standard bitmaps.
  for (int y = 0; y < height_; ++y)
    std::memcpy(store_->top + y * store_->stride, old->top + y * old->stride, rowLen_);
}

bool IEBitmap::ConvertFormat(IEPixelFormat target) {
  if (target == format_) return true;
  if (IsEmpty()) {
    format_ = target;
    return true;
  }
  // May throw before anything is allocated, leaving the bitmap unchanged.
  if (location_ == IELocation::ieTBitmap) CheckStandardBitmapFormat(target);
  IEBitmap next;
  next.location_ = location_;
  if (!next.Allocate(width_, height_, target)) return false;
  ConvertPixels(*this, next);
  // Alpha and the opacity flag move to the converted bitmap; the palette is not carried over. On
  // allocation failure false is returned with the bitmap unchanged.
  next.alpha_ = std::move(alpha_);
  next.allOpaque_ = allOpaque_;
  *this = std::move(next);
  return true;
}

}  // namespace velmora
