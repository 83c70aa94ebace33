// JPEG through libjpeg(-turbo).
//
// libjpeg reports errors by calling back, and the callback must not return:
// it longjmps to the setjmp in the *Core functions below. A longjmp skips
// destructors, so those functions hold no object that has one, keep every
// piece of state that outlives the jump in a plain struct owned by their
// caller, and leave all clean-up (jpeg_destroy_*, freeing buffers) to that
// caller.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "document/files/Exif.h"
#include "document/files/ImageCodecs.h"
#include "document/files/Orientation.h"
#include "document/files/PhotoMetadata.h"

namespace velmora::codecs {

namespace {

// A progressive (or multi-scan) file can make the decoder run over the whole
// coefficient buffer once per scan; a few kilobytes of crafted scans would
// keep it busy for minutes. Real encoders use a dozen or so. The work is
// bounded too, as the blocks the scans cover: a large picture reaches it
// with far fewer scans. 96 million blocks take about a second and are some
// twenty passes over a picture at the pixel limit, twice what the usual
// progressive scripts need.
constexpr int kMaxScans = 1000;
constexpr uint64_t kMaxScanBlocks = 96'000'000;

struct ErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg only knows this part
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX + 64];
};

[[noreturn]] void FailAndJump(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  FailAndJump(cinfo);
}

// Warnings that say nothing about the pixels.
bool IsHarmlessWarning(const jpeg_error_mgr* err) {
  switch (err->msg_code) {
    case JWRN_JFIF_MAJOR:   // a JFIF version from the future
    case JWRN_ADOBE_XFORM:  // unknown transform code; libjpeg guesses from the components
    case JWRN_BOGUS_ICC:    // only when reading ICC profiles
      return true;
    case JWRN_EXTRANEOUS_DATA:
      // Junk just before the end-of-image marker: every scan has been read,
      // so the picture is whole. Common in camera files.
      return err->msg_parm.i[1] == 0xD9;
    default:
      return false;
  }
}

// Every other warning means corrupt or missing data, which libjpeg would
// paper over with grey blocks; a picture that is not what the file holds
// is refused instead.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output
  if (IsHarmlessWarning(cinfo->err)) {
    cinfo->err->num_warnings++;
    return;
  }
  OnError(cinfo);
}

// The progress monitor with the scans counted so far.
struct ScanMonitor {
  jpeg_progress_mgr pub;  // first: libjpeg only knows this part
  int lastScan;
  uint64_t blocks;  // covered by the scans begun so far
};

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (d->input_scan_number > kMaxScans) {
    std::snprintf(err->message, sizeof err->message, "too many scans (more than %d)", kMaxScans);
    FailAndJump(cinfo);
  }
  auto* monitor = reinterpret_cast<ScanMonitor*>(cinfo->progress);
  if (d->input_scan_number == monitor->lastScan) return;
  monitor->lastScan = d->input_scan_number;
  for (int i = 0; i < d->comps_in_scan; ++i)
    monitor->blocks += uint64_t{d->cur_comp_info[i]->width_in_blocks} * d->cur_comp_info[i]->height_in_blocks;
  if (monitor->blocks > kMaxScanBlocks) {
    std::snprintf(err->message, sizeof err->message,
                  "too much decoding work (%d scans over a %u x %u picture)",
                  d->input_scan_number, d->image_width, d->image_height);
    FailAndJump(cinfo);
  }
}

void InstallErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.message[0] = '\0';
}

bool FitsLimits(uint64_t w, uint64_t h, const ImageLimits& limits) {
  return CheckDimensions(w, h, limits).empty();
}

// ---------------------------------------------------------------------------
// Decoding

struct DecodeState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  ScanMonitor progress;
  std::FILE* in;
  const ImageLimits* limits;
  IEBitmap* out;
  bool tooLarge;
  bool noMemory;
  int targetSide;   // > 0: decode scaled down, at least this on the longer side
  uint64_t fullSizePixels;  // DecodeOptions::fullSizePixels
  int orientation;  // EXIF orientation, 1 when absent
  PhotoMetadata* metadata;  // DecodeOptions::metadata
};

// The first EXIF segment's orientation.
int OrientationOf(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0", 6) == 0)
      return exif::Orientation(m->data, m->data_length);
  return 1;
}

// The colour profile from its numbered APP2 chunks, in sequence order; none
// when a chunk is missing, numbered twice or past the count, or the counts
// disagree. (libjpeg's own jpeg_read_icc_profile fails the whole picture on
// such a file.)
void CopyIccProfile(j_decompress_ptr cinfo, std::vector<uint8_t>& icc) {
  static constexpr uint8_t kTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
  constexpr unsigned kOverhead = sizeof kTag + 2;
  jpeg_saved_marker_ptr chunks[256] = {};
  unsigned count = 0;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 2 || m->data_length < kOverhead || std::memcmp(m->data, kTag, sizeof kTag) != 0)
      continue;
    const unsigned seq = m->data[12], total = m->data[13];
    if (total == 0 || (count != 0 && total != count) || seq == 0 || seq > total || chunks[seq]) return;
    count = total;
    chunks[seq] = m;
  }
  std::size_t size = 0;
  for (unsigned i = 1; i <= count; ++i) {
    if (!chunks[i]) return;
    size += chunks[i]->data_length - kOverhead;
  }
  icc.reserve(size);
  for (unsigned i = 1; i <= count; ++i) icc.insert(icc.end(), chunks[i]->data + kOverhead, chunks[i]->data + chunks[i]->data_length);
}

// The first EXIF segment's TIFF structure and the colour profile.
void CopyMetadata(j_decompress_ptr cinfo, PhotoMetadata& metadata) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > exif::kHeaderSize &&
        std::memcmp(m->data, "Exif\0", exif::kHeaderSize) == 0) {
      metadata.exif.assign(m->data + exif::kHeaderSize, m->data + m->data_length);
      break;
    }
  CopyIccProfile(cinfo, metadata.icc);
}

// The smallest of libjpeg's scales n/8 that keeps the longer side at least
// `side`: the DCT then skips most of the work.
void ChooseScale(j_decompress_ptr cinfo, int side) {
  const uint64_t longer = std::max(cinfo->image_width, cinfo->image_height);
  unsigned num = 1;
  while (num < 8 && (longer * num + 7) / 8 < static_cast<uint64_t>(side)) ++num;
  cinfo->scale_num = num;
  cinfo->scale_denom = 8;
  // A thumbnail is reduced further afterwards: the faster transforms'
  // rounding does not show.
  cinfo->dct_method = JDCT_IFAST;
  cinfo->do_fancy_upsampling = FALSE;
}

// Converts a row of CMYK samples to b, g, r. libjpeg hands Adobe files
// over as they are stored, inverted (0 = full ink); files without the
// Adobe marker store ink amounts directly.
void CmykRowToBgr(const JSAMPLE* in, uint8_t* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    unsigned c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    out[0] = static_cast<uint8_t>((y * k + 127) / 255);
    out[1] = static_cast<uint8_t>((m * k + 127) / 255);
    out[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

// Reads only the header and the EXIF segment: the picture's size, its
// orientation and the JPEG thumbnail a camera stored beside it (copied into
// *s->thumbnail). No destructors in this frame either.
bool ReadHeaderCore(DecodeState* s, std::vector<uint8_t>* thumbnail) {
  j_decompress_ptr cinfo = &s->cinfo;
  cinfo->err = &s->err.pub;
  InstallErrorManager(s->err);
  if (setjmp(s->err.jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_stdio_src(cinfo, s->in);
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  s->orientation = OrientationOf(cinfo);
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0", 6) == 0 &&
        exif::Thumbnail(m->data, m->data_length, *thumbnail))
      break;
  return true;
}

// See the note at the top of the file: no destructors in this frame.
bool DecodeJpegCore(DecodeState* s) {
  j_decompress_ptr cinfo = &s->cinfo;
  cinfo->err = &s->err.pub;
  InstallErrorManager(s->err);
  if (setjmp(s->err.jump)) return false;

  jpeg_create_decompress(cinfo);
  // The coefficient buffers of a progressive picture within the pixel limit
  // (at most four full-size components of 16-bit coefficients) and some
  // room for tables; beyond it libjpeg fails instead of growing.
  constexpr uint64_t kMaxBudget = 0x7FFFFFFFFFFFFFFFull;  // the largest long
  constexpr uint64_t kTables = 64u << 20;
  const uint64_t pixels = s->limits->maxPixels;
  const uint64_t budget = pixels < (kMaxBudget - kTables) / 8 ? pixels * 8 + kTables : kMaxBudget;
  cinfo->mem->max_memory_to_use = static_cast<long>(budget);
  s->progress.pub.progress_monitor = OnProgress;
  cinfo->progress = &s->progress.pub;
  jpeg_stdio_src(cinfo, s->in);
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (s->metadata) jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  s->orientation = OrientationOf(cinfo);
  // The saved markers go with the decompression; what is kept is copied
  // now and checked by the caller.
  if (s->metadata) CopyMetadata(cinfo, *s->metadata);

  if (!FitsLimits(cinfo->image_width, cinfo->image_height, *s->limits) ||
      (s->fullSizePixels > 0 && cinfo->progressive_mode &&
       uint64_t{cinfo->image_width} * cinfo->image_height > s->fullSizePixels)) {
    s->tooLarge = true;
    return false;
  }
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  // libjpeg-turbo converts grey and YCbCr straight into the b, g, r order
  // of the bitmap's rows; CMYK goes through a row of its own.
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  if (s->targetSide > 0) ChooseScale(cinfo, s->targetSide);
  jpeg_start_decompress(cinfo);

  const JDIMENSION width = cinfo->output_width;
  JSAMPARRAY cmykRow = nullptr;
  if (cmyk)
    cmykRow = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, width * 4, 1);
  if (!s->out->Allocate(static_cast<int>(width), static_cast<int>(cinfo->output_height), IEPixelFormat::ie24RGB) ||
      s->out->IsEmpty()) {
    s->noMemory = true;
    return false;
  }
  s->out->AdviseHugePages();  // filled row by row on this thread
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = static_cast<int>(cinfo->output_scanline);
    JSAMPROW row = cmyk ? cmykRow[0] : s->out->ScanLine(y);
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) ERREXIT(cinfo, JERR_INPUT_EOF);
    if (cmyk) CmykRowToBgr(row, s->out->ScanLine(y), width, cinfo->saw_Adobe_marker);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// ---------------------------------------------------------------------------
// Encoding

// Output into a growing malloc'd buffer. libjpeg's own memory destination
// loses its buffer when an error strikes after it has grown; this one keeps
// it where the caller can free it.
struct MemoryDestination {
  jpeg_destination_mgr pub;  // first
  JOCTET* buffer;
  std::size_t capacity;
  std::size_t size;
};

void MemInit(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  if (!d->buffer) {
    d->capacity = 64 * 1024;
    d->buffer = static_cast<JOCTET*>(std::malloc(d->capacity));
    if (!d->buffer) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  }
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = d->capacity;
}

boolean MemGrow(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  const std::size_t used = d->capacity;  // the whole buffer is full when called
  const std::size_t bigger = d->capacity * 2;
  auto* p = static_cast<JOCTET*>(std::realloc(d->buffer, bigger));
  if (!p) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d->buffer = p;
  d->capacity = bigger;
  d->pub.next_output_byte = d->buffer + used;
  d->pub.free_in_buffer = bigger - used;
  return TRUE;
}

void MemTerm(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  d->size = d->capacity - d->pub.free_in_buffer;
}

struct EncodeState {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  MemoryDestination memory;
  std::FILE* out;  // nullptr: into `memory`
  const IEBitmap* bmp;
  int quality;
  int smoothing;
  bool optimize;
  const std::vector<uint8_t>* exif;  // APP1 payload to store, or nullptr
  const std::vector<uint8_t>* icc;   // colour profile to store, or nullptr
  std::size_t headerBytes;  // into `memory`: the bytes jpeg_start_compress wrote
};

// See the note at the top of the file: no destructors in this frame.
bool EncodeJpegCore(EncodeState* s) {
  j_compress_ptr cinfo = &s->cinfo;
  cinfo->err = &s->err.pub;
  InstallErrorManager(s->err);
  if (setjmp(s->err.jump)) return false;

  jpeg_create_compress(cinfo);
  if (s->out) {
    jpeg_stdio_dest(cinfo, s->out);
  } else {
    s->memory.pub.init_destination = MemInit;
    s->memory.pub.empty_output_buffer = MemGrow;
    s->memory.pub.term_destination = MemTerm;
    cinfo->dest = &s->memory.pub;
  }
  const IEBitmap& bmp = *s->bmp;
  const bool grey = bmp.PixelFormat() != IEPixelFormat::ie24RGB;
  cinfo->image_width = static_cast<JDIMENSION>(bmp.Width());
  cinfo->image_height = static_cast<JDIMENSION>(bmp.Height());
  cinfo->input_components = grey ? 1 : 3;
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, s->quality, TRUE);
  cinfo->smoothing_factor = s->smoothing;
  cinfo->optimize_coding = s->optimize ? TRUE : FALSE;
  jpeg_start_compress(cinfo, TRUE);
  // The file header (SOI and JFIF) is written now; the frame follows with
  // the first rows.
  if (!s->out) s->headerBytes = s->memory.capacity - s->memory.pub.free_in_buffer;
  if (s->exif)
    jpeg_write_marker(cinfo, JPEG_APP0 + 1, s->exif->data(), static_cast<unsigned>(s->exif->size()));
  if (s->icc) jpeg_write_icc_profile(cinfo, s->icc->data(), static_cast<unsigned>(s->icc->size()));

  const bool bilevel = bmp.PixelFormat() == IEPixelFormat::ie1g;
  JSAMPARRAY greyRow = nullptr;
  if (bilevel)
    greyRow = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                          cinfo->image_width, 1);
  while (cinfo->next_scanline < cinfo->image_height) {
    const int y = static_cast<int>(cinfo->next_scanline);
    JSAMPROW row;
    if (bilevel) {
      for (int x = 0; x < bmp.Width(); ++x) greyRow[0][x] = bmp.Bit(x, y) ? 255 : 0;
      row = greyRow[0];
    } else {
      // libjpeg only reads the rows it is given.
      row = const_cast<JSAMPROW>(bmp.ScanLine(y));
    }
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

bool CheckEncodable(const IEBitmap& bmp, std::string& reason) {
  if (bmp.IsEmpty()) {
    reason = "the picture is empty";
    return false;
  }
  switch (bmp.PixelFormat()) {
    case IEPixelFormat::ie24RGB:
    case IEPixelFormat::ie8g:
    case IEPixelFormat::ie1g:
      return true;
    default:
      reason = std::string("JPEG cannot hold ") + PixelFormatName(bmp.PixelFormat()) + " pixels";
      return false;
  }
}

// An EXIF segment with a thumbnail 160 pixels wide: the opened photo's
// block rewritten around it when there is one (`source`), else a block of
// our own. Lower qualities are tried until it fits in one segment; then the
// photo's block goes without a thumbnail, and ours is left out (empty).
bool ExifThumbnailPayload(const IEBitmap& bmp, const exif::ExifBlock* source, std::vector<uint8_t>& payload) {
  IEBitmap thumb;
  if (!MakeEmbeddedThumbnail(bmp, thumb)) return false;
  const auto w = static_cast<uint32_t>(bmp.Width()), h = static_cast<uint32_t>(bmp.Height());
  for (int quality : {80, 60, 40, 20}) {
    SaveParams p;
    p.jpegQuality = quality;
    std::vector<uint8_t> jpeg;
    std::string why;
    if (!EncodeJpegToMemory(thumb, p, jpeg, why)) return false;
    payload = source ? exif::JpegPayload(*source, w, h, &jpeg) : exif::MakePayload(jpeg);
    if (!payload.empty()) return true;
  }
  if (source) payload = exif::JpegPayload(*source, w, h, nullptr);
  return true;
}

std::atomic<bool> gThumbnailAlongside{true};

// The thumbnail's payload, or false when memory failed (also by throwing).
bool ThumbnailPayload(const IEBitmap& bmp, const exif::ExifBlock* source, std::vector<uint8_t>& payload) {
  try {
    return ExifThumbnailPayload(bmp, source, payload);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Makes the thumbnail's payload on a thread of its own while the caller
// encodes the picture; the serial form when no thread can be had.
class ThumbnailMaker {
 public:
  ThumbnailMaker(const IEBitmap& bmp, const exif::ExifBlock* source, bool alongside) : bmp_(bmp), source_(source) {
    if (alongside) {
      try {
        thread_ = std::thread([this] { ok_ = ThumbnailPayload(bmp_, source_, payload_); });
        return;
      } catch (const std::system_error&) {
      }
    }
    ok_ = ThumbnailPayload(bmp_, source_, payload_);
  }
  ~ThumbnailMaker() { Wait(); }
  bool Alongside() const { return thread_.joinable(); }
  // Waits for the payload; false when memory failed.
  bool Wait() {
    if (thread_.joinable()) thread_.join();
    return ok_;
  }
  std::vector<uint8_t>& Payload() { return payload_; }

 private:
  const IEBitmap& bmp_;
  const exif::ExifBlock* source_;
  std::thread thread_;
  bool ok_ = false;
  std::vector<uint8_t> payload_;
};

bool Encode(std::FILE* out, const IEBitmap& bmp, const SaveParams& params, std::vector<uint8_t>* memory,
            std::string& reason) {
  if (!CheckEncodable(bmp, reason)) return false;
  auto s = std::make_unique<EncodeState>();
  std::memset(static_cast<void*>(s.get()), 0, sizeof(EncodeState));
  s->out = out;
  s->bmp = &bmp;
  s->quality = std::clamp(params.jpegQuality, 1, 100);
  s->smoothing = std::clamp(params.jpegSmooth, 0, 100);
  s->optimize = params.jpegOptimal;
  // The opened photo's metadata: its EXIF block rewritten for this picture,
  // its profile when it describes the pixels written.
  const PhotoMetadata* metadata = params.metadata;
  std::optional<exif::ExifBlock> source;
  if (metadata && !metadata->exif.empty())
    source = exif::ExifBlock::Parse(metadata->exif.data(), metadata->exif.size());
  if (metadata && IccFitsPixels(metadata->icc, bmp.PixelFormat() != IEPixelFormat::ie24RGB)) s->icc = &metadata->icc;
  std::vector<uint8_t> sourcePayload;
  if (source && !params.embedThumbnail) {
    sourcePayload = exif::JpegPayload(*source, static_cast<uint32_t>(bmp.Width()),
                                      static_cast<uint32_t>(bmp.Height()), nullptr);
    if (!sourcePayload.empty()) s->exif = &sourcePayload;
  }
  // The thumbnail is made while the picture is encoded into memory; its
  // segment then goes where jpeg_write_marker would have put it, right
  // after the file header, so the bytes are the same.
  std::unique_ptr<ThumbnailMaker> thumbnail;
  if (params.embedThumbnail) {
    thumbnail = std::make_unique<ThumbnailMaker>(bmp, source ? &*source : nullptr, gThumbnailAlongside.load());
    if (thumbnail->Alongside()) {
      s->out = nullptr;
    } else {
      if (!thumbnail->Wait()) {
        reason = "not enough memory for the thumbnail";
        return false;
      }
      if (!thumbnail->Payload().empty()) s->exif = &thumbnail->Payload();
    }
  }
  // Clean-up also runs when the bitmap code throws (out of memory).
  struct Cleanup {
    EncodeState* s;
    ~Cleanup() {
      jpeg_destroy_compress(&s->cinfo);
      std::free(s->memory.buffer);
    }
  } cleanup{s.get()};
  const bool ok = EncodeJpegCore(s.get());
  if (thumbnail && thumbnail->Alongside()) {
    if (!thumbnail->Wait()) {
      reason = "not enough memory for the thumbnail";
      return false;
    }
    if (!ok) {
      reason = s->err.message;
      return false;
    }
    const std::vector<uint8_t>& payload = thumbnail->Payload();
    std::vector<uint8_t> segment;
    if (!payload.empty()) {
      const std::size_t length = payload.size() + 2;
      segment = {0xFF, JPEG_APP0 + 1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
      segment.insert(segment.end(), payload.begin(), payload.end());
    }
    const uint8_t* data = s->memory.buffer;
    const std::size_t head = s->headerBytes, size = s->memory.size;
    if (out) {
      if (std::fwrite(data, 1, head, out) != head ||
          std::fwrite(segment.data(), 1, segment.size(), out) != segment.size() ||
          std::fwrite(data + head, 1, size - head, out) != size - head) {
        reason = std::string("the file could not be written: ") + std::strerror(errno);
        return false;
      }
    } else {
      memory->assign(data, data + head);
      memory->insert(memory->end(), segment.begin(), segment.end());
      memory->insert(memory->end(), data + head, data + size);
    }
    return true;
  }
  if (!ok) {
    reason = s->err.message;
    return false;
  }
  if (memory) memory->assign(s->memory.buffer, s->memory.buffer + s->memory.size);
  return true;
}

}  // namespace

namespace {

// A thumbnail from the JPEG a camera stored in the EXIF segment, when it is
// large enough for `options.targetSide` and has the photo's proportions
// (some cameras pad it with black bars): decoding it skips the whole
// photo. False, with the stream back at its start, otherwise.
bool DecodeStoredThumbnail(std::FILE* in, const DecodeOptions& options, IEBitmap& out) {
  const long start = std::ftell(in);
  if (start < 0) return false;
  auto s = std::make_unique<DecodeState>();
  std::memset(static_cast<void*>(s.get()), 0, sizeof(DecodeState));
  s->in = in;
  std::vector<uint8_t> stored;
  bool used = false;
  {
    struct Cleanup {
      DecodeState* s;
      ~Cleanup() { jpeg_destroy_decompress(&s->cinfo); }
    } cleanup{s.get()};
    if (ReadHeaderCore(s.get(), &stored) && !stored.empty() && s->cinfo.image_width > 0 &&
        s->cinfo.image_height > 0) {
      const double photoAspect = static_cast<double>(s->cinfo.image_width) / s->cinfo.image_height;
      std::FILE* mem = fmemopen(stored.data(), stored.size(), "rb");
      if (mem) {
        DecodeOptions small = options;
        small.targetSide = 0;  // decoded whole: it is small
        IEBitmap thumb;
        std::string ignored;
        if (DecodeJpeg(mem, small, thumb, ignored) && !thumb.IsEmpty()) {
          const double aspect = static_cast<double>(thumb.Width()) / thumb.Height();
          const int longer = std::max(thumb.Width(), thumb.Height());
          if (longer >= options.targetSide && std::abs(aspect / photoAspect - 1) < 0.02 &&
              ApplyOrientation(thumb, s->orientation)) {
            out = std::move(thumb);
            used = true;
          }
        }
        std::fclose(mem);
      }
    }
  }
  if (!used) {
    std::clearerr(in);
    if (std::fseek(in, start, SEEK_SET) != 0) return false;
  }
  return used;
}

}  // namespace

bool DecodeJpeg(std::FILE* in, const DecodeOptions& options, IEBitmap& out, std::string& reason) {
  if (options.targetSide > 0 && DecodeStoredThumbnail(in, options, out)) return true;
  const ImageLimits& limits = options.limits;
  auto s = std::make_unique<DecodeState>();
  std::memset(static_cast<void*>(s.get()), 0, sizeof(DecodeState));
  s->in = in;
  s->limits = &limits;
  s->out = &out;
  s->targetSide = options.targetSide;
  s->fullSizePixels = options.fullSizePixels;
  s->metadata = options.metadata;
  // Clean-up also runs when the bitmap code throws (out of memory).
  struct Cleanup {
    DecodeState* s;
    ~Cleanup() { jpeg_destroy_decompress(&s->cinfo); }
  } cleanup{s.get()};
  const bool ok = DecodeJpegCore(s.get());
  if (ok && s->metadata) KeepSoundMetadata(*s->metadata);
  if (!ok) {
    if (s->tooLarge) {
      ImageLimits budget = limits;
      if (s->fullSizePixels > 0) budget.maxPixels = std::min(budget.maxPixels, s->fullSizePixels);
      reason = CheckDimensions(s->cinfo.image_width, s->cinfo.image_height, budget);
    }
    else if (s->noMemory)
      reason = "not enough memory for a " + std::to_string(s->cinfo.output_width) + " x " +
               std::to_string(s->cinfo.output_height) + " picture";
    else
      reason = s->err.message;
  } else if (!ApplyOrientation(out, s->orientation)) {
    reason = "not enough memory to turn the picture upright";
    return false;
  }
  return ok;
}

bool EncodeJpeg(std::FILE* out, const IEBitmap& bmp, const SaveParams& params, const std::string&,
                std::string& reason) {
  return Encode(out, bmp, params, nullptr, reason);
}

bool EncodeJpegToMemory(const IEBitmap& bmp, const SaveParams& params, std::vector<uint8_t>& out,
                        std::string& reason) {
  std::vector<uint8_t> result;
  if (!Encode(nullptr, bmp, params, &result, reason)) return false;
  out = std::move(result);
  return true;
}

void SetJpegThumbnailAlongside(bool enabled) { gThumbnailAlongside.store(enabled); }

}  // namespace velmora::codecs
