/*
 * Maps file extensions to entries of the format table, gives the codecs their shared helpers for
 * size limits, allocation, alpha and stream input/output, and runs whole reads and writes. A read
 * opens the file, decodes into a fresh bitmap (reduced afterwards for thumbnails) and moves it and
 * any metadata into the caller's objects only on success. A write brings the bitmap into a pixel
 * format the target writer takes through `Prepared`, copying it only when a conversion is needed,
 * then hands it to the writer inside an atomic file write. Every failure becomes an `IOResult`
 * naming the file.
 */
#include "document/files/ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <memory>
#include <new>

#include "document/files/AtomicFile.h"
#include "document/files/Exif.h"
#include "document/files/FormatTable.h"
#include "document/files/ImageCodecs.h"
#include "document/files/Orientation.h"
#include "document/files/RegularFile.h"

namespace velmora {

// A function-local static, built on first call: changing it changes the default limits for every
// later read in the process.
ImageLimits& DefaultImageLimits() {
  static ImageLimits limits;
  return limits;
}

// ---------------------------------------------------------------------------
// Extensions

namespace {

// Only ASCII A–Z are lowered; other bytes, including those of UTF-8 names, stay as they are.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

// A dot before the last slash is not an extension: "dir.v2/photo" gives "", "photo.JPG" gives
// "jpg", "name." gives "".
std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(path.substr(dot + 1));
}

ImageFormat FormatFromExtension(const std::string& ext) {
  const FormatInfo* f = FindFormat(ext);
  return f ? f->id : ImageFormat::Unknown;
}

bool IsReadableExtension(const std::string& ext) {
  const FormatInfo* f = FindFormat(ext);
  return f && f->decode;
}

bool IsWritableExtension(const std::string& ext) {
  const FormatInfo* f = FindFormat(ext);
  return f && f->encode;
}

// ---------------------------------------------------------------------------
// Shared by the codecs

namespace codecs {

// A negative maxSide becomes 0, so every positive side fails. The side checks run first, so the
// product is only reached with both sides at most INT_MAX and cannot overflow 64 bits. With the
// defaults, 70000 x 10 fails on its side and 20000 x 20000 (400 million) fails on the pixel count.
std::string CheckDimensions(uint64_t width, uint64_t height, const ImageLimits& limits) {
  const uint64_t maxSide = static_cast<uint64_t>(std::max(limits.maxSide, 0));
  if (width > maxSide || height > maxSide || width * height > limits.maxPixels)
    return "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
  return {};
}

bool AllocateBitmap(IEBitmap& bmp, int width, int height, IEPixelFormat format, std::string& reason) {
  // An allocation that reports success but leaves the bitmap empty also ends in the memory
  // message.
  if (bmp.Allocate(width, height, format) && !bmp.IsEmpty()) {
    bmp.AdviseHugePages();  // a decoder fills it whole, on one thread
    return true;
  }
  reason = "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
  return false;
}

bool AllocateRgb(IEBitmap& bmp, int width, int height, bool withAlpha, IEBitmap*& alpha, std::string& reason) {
  alpha = nullptr;
  if (!AllocateBitmap(bmp, width, height, IEPixelFormat::ie24RGB, reason)) return false;
  if (!withAlpha) return true;
  // The channel's size is compared with the picture's; a mismatch is taken as a failed allocation.
  // The RGB picture stays allocated in that case.
  alpha = &bmp.AlphaChannel();
  if (alpha->Width() == width && alpha->Height() == height) return true;
  reason = "not enough memory";
  alpha = nullptr;
  return false;
}

void SettleAlpha(IEBitmap& bmp, bool transparent) {
  if (!bmp.HasAlphaChannel()) return;
  if (transparent)
    bmp.SetAlphaAllOpaque(false);
  else
    bmp.RemoveAlphaChannel();  // every pixel opaque: no channel needed
}

bool HasTransparency(const IEBitmap& bmp) {
  const IEBitmap* alpha = bmp.AlphaChannelIfAny();
  if (!alpha || alpha->IsEmpty()) return false;
  // The smaller of the two sizes bounds the scan, so a channel smaller than the picture is never
  // read past its end.
  const int w = std::min(bmp.Width(), alpha->Width()), h = std::min(bmp.Height(), alpha->Height());
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = alpha->ScanLine(y);
    for (int x = 0; x < w; ++x)
      if (a[x] != 255) return true;
  }
  return false;
}

bool ReadRest(std::FILE* in, std::vector<uint8_t>& data, std::string& reason, uint64_t maxBytes) {
  data.clear();
  uint8_t buffer[65536];
  for (;;) {
    // errno is cleared before each read so that a message reflects this stream and not an earlier
    // call.
    errno = 0;
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    // Checked before appending, so `data` never exceeds maxBytes: a file of exactly maxBytes
    // passes, one byte more fails.
    if (data.size() + n > maxBytes) {
      reason = "file too large";
      return false;
    }
    data.insert(data.end(), buffer, buffer + n);
    // A short read means end of file or an error; ferror below tells which. A file of a whole
    // number of chunks takes one more read that returns 0.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(in)) {
    reason = errno ? ErrnoMessage(errno) : "read error";
    return false;
  }
  return true;
}

void KeepSoundMetadata(PhotoMetadata& metadata) {
  if (!metadata.exif.empty() && !exif::ExifBlock::Parse(metadata.exif.data(), metadata.exif.size()))
    metadata.exif.clear();
  if (!metadata.icc.empty() && !IsIccProfile(metadata.icc.data(), metadata.icc.size())) metadata.icc.clear();
}

SavedMetadata::SavedMetadata(const SaveParams& params, const IEBitmap& bmp) {
  const PhotoMetadata* m = params.metadata;
  if (!m) return;
  if (!m->exif.empty())
    if (auto block = exif::ExifBlock::Parse(m->exif.data(), m->exif.size()))
      exif_ = block->Write({static_cast<uint32_t>(bmp.Width()), static_cast<uint32_t>(bmp.Height()), nullptr, true});
  // ie8g and ie1g count as grey, so a colour profile is dropped for them and a grey profile is
  // dropped for ie24RGB, as IccFitsPixels decides.
  const bool grey = bmp.PixelFormat() == IEPixelFormat::ie8g || bmp.PixelFormat() == IEPixelFormat::ie1g;
  if (IccFitsPixels(m->icc, grey)) icc_ = &m->icc;
}

bool WriteBytes(std::FILE* out, const void* data, std::size_t size, std::string& reason) {
  errno = 0;
  // A zero-byte write succeeds without calling fwrite.
  if (size == 0 || std::fwrite(data, 1, size, out) == size) return true;
  reason = errno ? ErrnoMessage(errno) : "write error";
  return false;
}

}  // namespace codecs

// ---------------------------------------------------------------------------
// Reading

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file (see RegularFile.h).
FilePtr OpenForReading(const std::string& path, std::string& reason) {
  const int fd = OpenRegularFile(path, reason);
  if (fd < 0) return nullptr;
  // On success the stream owns the descriptor; on failure it is closed here.
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    reason = ErrnoMessage(errno);
    close(fd);
    return nullptr;
  }
  return FilePtr(f);
}

}  // namespace

namespace {

IOResult Read(const std::string& path, ImageFormat format, IEBitmap& out, DecodeOptions options,
              PhotoMetadata* metadata = nullptr) {
  const FormatInfo* info = FindFormat(format);
  if (!info || !info->decode) return IOResult::Fail(path, "unsupported file type");
  std::string reason;
  FilePtr file = OpenForReading(path, reason);
  if (!file) return IOResult::Fail(path, reason);

  // Decoded apart so that `out` keeps its picture on failure; the new one
  // is kept where the old one was (memory, file or standard bitmap).
  IEBitmap bmp;
  PhotoMetadata found;
  // Metadata goes into the local `found` and reaches the caller only on success, so a failed read
  // leaves it untouched.
  if (metadata) options.metadata = &found;
  bool ok = false;
  try {
    // The new bitmap is asked to use the old one's storage; when that throws, the bitmap's own
    // choice stands.
    bmp.SetLocation(out.Location());
  } catch (const IEBitmapError&) {
    // That storage is not available: let the bitmap choose.
  }
  try {
    ok = info->decode(file.get(), options, bmp, reason);
    // Reduction runs after every decoder; a JPEG decoded at a reduced scale may already fit.
    if (ok && options.targetSide > 0 && !ReduceToFit(bmp, options.targetSide)) {
      ok = false;
      reason = "not enough memory";
    }
  } catch (const std::bad_alloc&) {
    ok = false;
    reason = "not enough memory";
  } catch (const std::exception& e) {
    ok = false;
    reason = e.what();
  }
  // A decoder that fails without a reason still gives a message.
  if (!ok) return IOResult::Fail(path, reason.empty() ? "cannot be read" : reason);
  out = std::move(bmp);
  if (metadata) *metadata = std::move(found);
  return {};
}

}  // namespace

IOResult ReadImageAs(const std::string& path, ImageFormat format, IEBitmap& out, const ImageLimits& limits) {
  DecodeOptions options;
  options.limits = limits;
  return Read(path, format, out, options);
}

IOResult ReadThumbnail(const std::string& path, int side, IEBitmap& out, const ImageLimits& limits) {
  DecodeOptions options;
  options.limits = limits;
  // A side of 0 or less becomes 1. With the default limits, fullSizePixels is min(300 million, 40
  // million) = 40 million, and a non-JPEG file is refused above it; a JPEG keeps the full pixel
  // limit and its decoder applies fullSizePixels to progressive files.
  options.targetSide = std::max(side, 1);
  options.fullSizePixels = std::min<uint64_t>(limits.maxPixels, kThumbnailFullSizePixels);
  const ImageFormat format = FormatFromExtension(LowerExtension(path));
  // Only the JPEG reader decodes at a reduced scale; every other reader
  // holds the whole picture, so the budget is its pixel limit.
  if (format != ImageFormat::JPEG) options.limits.maxPixels = options.fullSizePixels;
  return Read(path, format, out, options);
}

IOResult ReadImage(const std::string& path, IEBitmap& out, const ImageLimits& limits) {
  return ReadImageAs(path, FormatFromExtension(LowerExtension(path)), out, limits);
}

IOResult ReadImage(const std::string& path, IEBitmap& out, PhotoMetadata& metadata, const ImageLimits& limits) {
  DecodeOptions options;
  options.limits = limits;
  return Read(path, FormatFromExtension(LowerExtension(path)), out, options, &metadata);
}

IOResult ReadJPEG(const std::string& path, IEBitmap& out, const ImageLimits& limits) {
  return ReadImageAs(path, ImageFormat::JPEG, out, limits);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// The bitmap an encoder gets: the caller's own when it already fits,
// otherwise a converted copy.
class Prepared {
 public:
  // `current_` is the caller's bitmap until the first conversion; the source must outlive this
  // object.
  explicit Prepared(const IEBitmap& source) : current_(&source) {}
  const IEBitmap& Get() const { return *current_; }
  IEPixelFormat Format() const { return current_->PixelFormat(); }

  bool Convert(IEPixelFormat target) {
    if (Format() == target) return true;
    // The copy is made once; later conversions work on it in place.
    return MakeCopy() && copy_->ConvertFormat(target);
  }
  // Composes the picture over white and drops its alpha channel; grey
  // pictures stay grey.
  bool ComposeOverWhite() {
    // Measured before the conversion to RGB, which would hide that the picture was grey.
    const bool grey = Format() == IEPixelFormat::ie8g || Format() == IEPixelFormat::ie1g;
    if (!MakeCopy() || !copy_->ConvertFormat(IEPixelFormat::ie24RGB)) return false;
    copy_->RemoveAlphaChannel(true, 0xFFFFFF);
    return !grey || copy_->ConvertFormat(IEPixelFormat::ie8g);
  }

 private:
  bool MakeCopy() {
    if (copy_) return true;
    copy_ = std::make_unique<IEBitmap>();
    copy_->Assign(*current_);
    // A failed Assign shows as a size mismatch and is treated as a memory failure.
    if (copy_->Width() != current_->Width() || copy_->Height() != current_->Height()) return false;
    current_ = copy_.get();
    return true;
  }

  const IEBitmap* current_;
  std::unique_ptr<IEBitmap> copy_;
};

bool IsOneOf(IEPixelFormat f, const std::vector<IEPixelFormat>& formats) {
  return std::find(formats.begin(), formats.end(), f) != formats.end();
}

// Brings the picture into a pixel format the writer of `format` takes.
bool Prepare(Prepared& p, const FormatInfo& format, const std::string& ext) {
  // The extension may pick the target (for instance .pgm against .ppm); a target the writer does
  // not take falls back to the first format it encodes.
  IEPixelFormat target = format.formatForExtension ? format.formatForExtension(ext, p.Format()) : p.Format();
  if (!IsOneOf(target, format.encodes)) target = format.encodes.front();
  if (codecs::HasTransparency(p.Get())) {
    if (format.encodesAlpha.empty()) {
      // Without alpha support the picture is first brought into a format the writer takes, then
      // composed over white; the final Convert then moves it to `target`, for instance from the
      // ie8g that composing a grey picture yields to a colour target.
      if (!p.Convert(IsOneOf(p.Format(), format.encodes) ? p.Format() : format.encodes.front())) return false;
      if (!p.ComposeOverWhite()) return false;
    } else if (!IsOneOf(target, format.encodesAlpha)) {
      // The writer stores alpha, but not in the chosen format: the first alpha-capable format is
      // used instead.
      target = format.encodesAlpha.front();
    }
  }
  return p.Convert(target);
}

}  // namespace

IOResult WriteImage(const std::string& path, const IEBitmap& bmp, const SaveParams& params) {
  const std::string ext = LowerExtension(path);
  const FormatInfo* format = FindFormat(ext);
  if (!format || !format->encode) return IOResult::Fail(path, "unsupported file type");
  std::string reason;
  try {
    Prepared prepared(bmp);
    // A failed Prepare can only come from a copy or conversion, hence the memory message.
    if (!Prepare(prepared, *format, ext)) return IOResult::Fail(path, "not enough memory");
    const IEBitmap& ready = prepared.Get();
    if (!WriteFileAtomically(
            path,
            [&](std::FILE* f, std::string& why) { return format->encode(f, ready, params, ext, why); }, reason))
      return IOResult::Fail(path, reason);
  } catch (const std::bad_alloc&) {
    return IOResult::Fail(path, "not enough memory");
  } catch (const std::exception& e) {
    return IOResult::Fail(path, e.what());
  }
  return {};
}

IOResult WriteJPEGToMemory(const IEBitmap& bmp, const SaveParams& params, std::vector<uint8_t>& out) {
  static const std::string kName = "JPEG stream";
  std::string reason;
  try {
    Prepared prepared(bmp);
    // The JPEG entry of the table is used as it stands; only out-of-memory exceptions are caught
    // here, and `out` changes only when EncodeJpegToMemory succeeds.
    if (!Prepare(prepared, *FindFormat(ImageFormat::JPEG), "jpg")) return IOResult::Fail(kName, "not enough memory");
    if (!codecs::EncodeJpegToMemory(prepared.Get(), params, out, reason)) return IOResult::Fail(kName, reason);
  } catch (const std::bad_alloc&) {
    return IOResult::Fail(kName, "not enough memory");
  }
  return {};
}

}  // namespace velmora
