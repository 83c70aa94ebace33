// WebP through libwebp: still pictures, lossy or lossless, with alpha.
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "document/files/Exif.h"
#include "document/files/ModernCodecs.h"
#include "document/files/Orientation.h"

namespace velmora::codecs {

namespace {

// A WebP file's size field is 32 bits.
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull + 8;
// The largest side libwebp accepts; EncodeWebp refuses anything wider or taller before building
// any buffer.
constexpr int kMaxWebpSide = WEBP_MAX_DIMENSION;

// Turns a decoder status into the message shown to the user; any code not listed gets the general
// decode message.
const char* StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "corrupt WebP data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported WebP feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "unexpected end of file";
    default: return "cannot decode the WebP data";
  }
}

// Both kinds of out-of-memory error give the same message, and any other encoder error gets the
// general one.
const char* EncodeErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "not enough memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "picture too large for WebP";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "picture too large for WebP (file over 4 GB)";
    default: return "cannot encode the picture as WebP";
  }
}

// The EXIF block (its TIFF structure) and the colour profile of an extended
// WebP file, empty when absent. The chunks are walked here rather than
// through libwebp's demuxer: only two are wanted, and their lengths are
// checked against the file.
struct MetadataChunks {
  // The first chunk of each kind is kept. A later chunk fills a field only while it is still
  // empty, for example after an EXIF chunk of size 0.
  std::vector<uint8_t> exif, icc;
};

// Walks the chunks after the 12-byte RIFF header. Each chunk is a 4-byte tag, a 4-byte
// little-endian size, then the payload. A chunk whose size runs past the end stops the walk, and
// whatever was found before it is kept.
MetadataChunks FindMetadata(const std::vector<uint8_t>& file) {
  MetadataChunks found;
  // The loop condition leaves at least 8 bytes from `at`, so all four bytes read here are inside
  // the file.
  auto le32 = [&](std::size_t at) {
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 |
           uint32_t{file[at + 3]} << 24;
  };
  // Anything that does not start with RIFF, four size bytes and WEBP yields no metadata at all.
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WEBP", 4) != 0)
    return found;
  std::size_t at = 12;
  // A chunk of odd length is padded: the padding byte may be missing
  // after the last one, so `at` can pass the end by one.
  while (at <= file.size() && file.size() - at >= 8) {
    // The size is held in 64 bits, so the step at the end of the loop cannot wrap even for a size
    // near 2^32.
    const uint64_t size = le32(at + 4);
    // The payload must fit in what follows the 8-byte header. For example, with 100 bytes and at =
    // 90, only 2 bytes remain, so any size above 2 stops the walk.
    if (size > file.size() - at - 8) break;
    const uint8_t* data = file.data() + at + 8;
    if (std::memcmp(file.data() + at, "EXIF", 4) == 0 && found.exif.empty()) {
      // Stored either as the bare TIFF structure or, by some writers, with
      // the "Exif\0\0" prefix of a JPEG segment.
      const bool prefixed = size >= exif::kHeaderSize && std::memcmp(data, "Exif\0", exif::kHeaderSize) == 0;
      // The prefix is dropped, so exif holds the TIFF structure in both stored forms.
      found.exif.assign(data + (prefixed ? exif::kHeaderSize : 0), data + size);
    } else if (std::memcmp(file.data() + at, "ICCP", 4) == 0 && found.icc.empty()) {
      found.icc.assign(data, data + size);
    }
    // For example, a chunk of size 5 advances `at` by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return found;
}

// With no EXIF the picture is taken as upright (1). Otherwise the segment prefix is put back in
// front, because exif::Orientation is handled the segment form here.
int Orientation(const std::vector<uint8_t>& tiff) {
  if (tiff.empty()) return 1;
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return exif::Orientation(payload.data(), payload.size());
}

// The encoded picture in an extended file with the EXIF and ICCP chunks
// (libwebp's muxer writes the VP8X header that announces them).
bool WriteWithMetadata(std::FILE* out, const WebPMemoryWriter& encoded, const SavedMetadata& metadata,
                       std::string& reason) {
  // Lets unique_ptr free the mux on every return path.
  struct MuxDelete {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
  };
  std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxNew());
  // The comma expression sets the message and returns false.
  if (!mux) return reason = "not enough memory", false;
  const WebPData image{encoded.mem, encoded.size};
  // The last argument 0 makes the mux refer to the encoded bytes rather than copy them. The
  // caller's writer must stay alive until the mux is deleted.
  bool ok = WebPMuxSetImage(mux.get(), &image, 0) == WEBP_MUX_OK;
  // Each step runs only if every earlier one succeeded, so the first failure decides the result.
  if (ok && metadata.Icc()) {
    const WebPData icc{metadata.Icc()->data(), metadata.Icc()->size()};
    ok = WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) == WEBP_MUX_OK;
  }
  if (ok && metadata.Exif()) {
    const WebPData exif{metadata.Exif()->data(), metadata.Exif()->size()};
    ok = WebPMuxSetChunk(mux.get(), "EXIF", &exif, 0) == WEBP_MUX_OK;
  }
  WebPData assembled;
  // Initialised so that WebPDataClear is valid even when assembly never ran.
  WebPDataInit(&assembled);
  if (ok) ok = WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK;
  if (!ok) {
    WebPDataClear(&assembled);
    return reason = "cannot add the photo's metadata to the WebP file", false;
  }
  ok = WriteAllBytes(out, assembled.bytes, assembled.size, reason);
  // The assembled file is freed whether or not the write succeeded.
  WebPDataClear(&assembled);
  return ok;
}

}  // namespace

// Reads the whole file, checks its features, and decodes into a packed buffer. It then copies the
// rows into the bitmap, turns the picture by its EXIF orientation, and passes the metadata on if
// asked. Each failure sets reason and returns false, leaving `out` untouched.
bool DecodeWebp(std::FILE* in, const DecodeOptions& options, IEBitmap& out, std::string& reason) {
  std::vector<uint8_t> data;
  if (!ReadAllBytes(in, kMaxFileBytes, data, reason)) return false;
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &features);
  if (status != VP8_STATUS_OK) {
    // When the features cannot be read, a bitstream error means the header did not parse at all.
    reason = status == VP8_STATUS_BITSTREAM_ERROR ? "not a WebP file" : StatusText(status);
    return false;
  }
  if (features.has_animation) {
    reason = "animated WebP not supported";
    return false;
  }
  if (features.width <= 0 || features.height <= 0) {
    reason = "invalid size";
    return false;
  }
  // A non-empty string from CheckDimensions is the refusal to show the user.
  if (std::string why = CheckDimensions(static_cast<uint64_t>(features.width), static_cast<uint64_t>(features.height),
                                        options.limits);
      !why.empty()) {
    reason = why;
    return false;
  }
  const int w = features.width, h = features.height;
  const bool hasAlpha = features.has_alpha != 0;
  const int bpp = hasAlpha ? 4 : 3;

  // libwebp wants top-down rows with a positive stride; the bitmap's are
  // bottom-up, so the picture is decoded apart and copied.
  WebPDecoderConfig config;
  // Fails when the headers and the linked libwebp disagree.
  if (!WebPInitDecoderConfig(&config)) {
    reason = "libwebp version mismatch";
    return false;
  }
  // Packed rows, for example 1000 x 800 with alpha gives 3,200,000 bytes.
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h * bpp);
  // Blue, green, red order, so the first three bytes of each pixel copy straight into the bitmap's
  // rows.
  config.output.colorspace = hasAlpha ? MODE_BGRA : MODE_BGR;
  // libwebp writes into `pixels`, so WebPFreeDecBuffer does not free it.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixels.data();
  config.output.u.RGBA.stride = w * bpp;
  config.output.u.RGBA.size = pixels.size();
  const VP8StatusCode decoded = WebPDecode(data.data(), data.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) {
    reason = StatusText(decoded);
    return false;
  }
  MetadataChunks metadata = FindMetadata(data);
  const int orientation = Orientation(metadata.exif);
  // The file bytes are released before the bitmap is allocated, so both are not held at once.
  data = {};

  IEBitmap bmp;
  IEBitmap* alpha = nullptr;
  // `alpha` is used only when hasAlpha is true.
  if (!AllocateRgb(bmp, w, h, hasAlpha, alpha, reason)) return false;
  bool transparent = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * w * bpp;
    uint8_t* dst = bmp.ScanLine(y);
    if (!hasAlpha) {
      std::memcpy(dst, src, static_cast<std::size_t>(w) * 3);
      continue;
    }
    uint8_t* a = alpha->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      std::memcpy(dst + 3 * x, src + 4 * x, 3);
      a[x] = src[4 * x + 3];
      // Records whether any pixel is less than fully opaque.
      transparent |= a[x] != 255;
    }
  }
  SettleAlpha(bmp, transparent);
  // Orientation 1 needs no turn. A failed turn is reported as lack of memory.
  if (orientation != 1 && !ApplyOrientation(bmp, orientation)) {
    reason = "not enough memory";
    return false;
  }
  // Metadata is moved out only when the caller passed somewhere to put it.
  if (options.metadata) {
    options.metadata->exif = std::move(metadata.exif);
    options.metadata->icc = std::move(metadata.icc);
    KeepSoundMetadata(*options.metadata);
  }
  out = std::move(bmp);
  return true;
}

bool EncodeWebp(std::FILE* out, const IEBitmap& bmp, const SaveParams& params, const std::string&,
                std::string& reason) {
  // Any other pixel format also gets this message.
  if (bmp.IsEmpty() || bmp.PixelFormat() != IEPixelFormat::ie24RGB) {
    reason = "the picture is empty";
    return false;
  }
  const int w = bmp.Width(), h = bmp.Height();
  if (w > kMaxWebpSide || h > kMaxWebpSide) {
    reason = "picture too large for WebP (" + std::to_string(kMaxWebpSide) + " pixels a side at most)";
    return false;
  }
  // An alpha plane that HasTransparency rejects is dropped, and the picture is encoded as BGR.
  const IEBitmap* alpha = HasTransparency(bmp) ? bmp.AlphaChannelIfAny() : nullptr;
  const int bpp = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w) * h * bpp);
  for (int y = 0; y < h; ++y) {
    uint8_t* dst = pixels.data() + static_cast<std::size_t>(y) * w * bpp;
    const uint8_t* src = bmp.ScanLine(y);
    if (!alpha) {
      std::memcpy(dst, src, static_cast<std::size_t>(w) * 3);
      continue;
    }
    const uint8_t* a = alpha->ScanLine(y);
    for (int x = 0; x < w; ++x) {
      std::memcpy(dst + 4 * x, src + 3 * x, 3);
      dst[4 * x + 3] = a[x];
    }
  }

  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    reason = "libwebp version mismatch";
    return false;
  }
  // Quality 100 asks for the picture unchanged: lossless. Below it the
  // quality is libwebp's lossy scale, close to JPEG's.
  const int quality = std::clamp(params.jpegQuality, 1, 100);
  // For example, jpegQuality 0 clamps to 1 (lossy), while 250 clamps to 100 and selects lossless.
  if (quality >= 100) {
    WebPConfigLosslessPreset(&config, 6);
    config.exact = 1;  // keep the colour under fully transparent pixels
  } else {
    config.quality = static_cast<float>(quality);
  }
  // The lossless encoder works on ARGB, so the picture is imported in that form only when it is
  // used.
  picture.use_argb = config.lossless;
  picture.width = w;
  picture.height = h;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  // The output is gathered in memory, so that metadata can still be wrapped around it before
  // anything is written.
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool imported = alpha ? WebPPictureImportBGRA(&picture, pixels.data(), w * 4)
                              : WebPPictureImportBGR(&picture, pixels.data(), w * 3);
  bool ok = imported && WebPEncode(&config, &picture);
  // A failed import is reported as lack of memory. A failed encode reports its own error code.
  if (!ok) reason = imported ? EncodeErrorText(picture.error_code) : "not enough memory";
  WebPPictureFree(&picture);
  if (ok) {
    const SavedMetadata metadata(params, bmp);
    // Without EXIF or a profile, the encoded bytes are written as they are.
    ok = metadata.Exif() || metadata.Icc() ? WriteWithMetadata(out, writer, metadata, reason)
                                           : WriteAllBytes(out, writer.mem, writer.size, reason);
  }
  // Frees the encoded bytes on every path that initialised the writer.
  WebPMemoryWriterClear(&writer);
  return ok;
}

}  // namespace velmora::codecs
