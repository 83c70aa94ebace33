// The EXIF fields Velmora reads and writes: the orientation of a photo and
// the small JPEG thumbnail stored beside it; and the camera's whole block,
// carried over into a saved photo (ExifBlock). `payload` is the content of
// a JPEG APP1 segment, starting with "Exif\0\0".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::exif {

// The orientation tag (1..8) of the first image directory; 1 when the
// payload is not EXIF, has no such tag or holds a value outside 1..8.
int Orientation(const uint8_t* payload, std::size_t size);

// The JPEG thumbnail of the second image directory; false when there is
// none or its offsets leave the payload.
bool Thumbnail(const uint8_t* payload, std::size_t size, std::vector<uint8_t>& jpeg);

// An APP1 payload holding orientation 1 (the pixels are written upright)
// and `jpeg` as the thumbnail. Empty when it would not fit in a segment.
std::vector<uint8_t> MakePayload(const std::vector<uint8_t>& jpeg);

// The largest payload a JPEG segment can carry.
constexpr std::size_t kMaxPayload = 65533;
// "Exif\0\0", before the TIFF structure in a JPEG segment.
constexpr std::size_t kHeaderSize = 6;

// A camera's EXIF block, parsed from untrusted bytes: the first image
// directory, the Exif, GPS and interoperability directories and the
// thumbnail's directory, every offset and count checked. Parse refuses the
// whole block on any fault (an offset or count past the end, directories
// that overlap or point at each other, values that overlap), so nothing
// malformed is ever copied into a saved file.
//
// Write lays the block out anew in its own byte order: orientation 1 (the
// pixels are saved upright), the saved picture's size, the new thumbnail
// (or none), and without the tags that point at data outside the block
// (strips, tiles, sub-images), which would point at nothing. The maker's
// note keeps its original offset: cameras write offsets inside it that
// count from the start of the block, and those stay true only there.
class ExifBlock {
 public:
  enum Dir { kImage, kExif, kGps, kInterop, kThumbnail, kDirCount };
  struct Entry {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0;
    std::vector<uint8_t> value;  // count * the type's size bytes, in the block's byte order
    uint32_t offset = 0;         // where the value was, when it did not fit in the entry
  };

  // Blocks larger than this are not kept (a JPEG segment holds 64 KB; other
  // formats may carry more, but no camera writes megabytes of EXIF).
  static constexpr std::size_t kMaxSize = 4u << 20;
  // `tiff` starts with the byte order mark ("II" or "MM").
  static std::optional<ExifBlock> Parse(const uint8_t* tiff, std::size_t size);

  struct WriteOptions {
    uint32_t width = 0, height = 0;                // the saved picture's size
    const std::vector<uint8_t>* thumbnail = nullptr;  // JPEG for the thumbnail's directory; none when nullptr
    bool makerNote = true;                         // keep the maker's note
  };
  // The TIFF structure of the block to save.
  std::vector<uint8_t> Write(const WriteOptions& options) const { return WriteAt(options, 0).bytes; }
  // The same, laid out to be stored `base` bytes into a TIFF file whose
  // offsets count from the file's start (a TIFF file's own Exif and GPS
  // directories), with where each directory's table went (0: none).
  struct Placed {
    std::vector<uint8_t> bytes;
    std::array<uint32_t, kDirCount> table{};
  };
  Placed WriteAt(const WriteOptions& options, uint32_t base) const;

  const std::vector<Entry>& Entries(Dir dir) const { return dirs_[dir]; }
  const Entry* Find(Dir dir, uint16_t tag) const;
  bool LittleEndian() const { return little_; }
  // A SHORT or LONG value of one element; nullopt otherwise.
  std::optional<uint32_t> Number(Dir dir, uint16_t tag) const;

 private:
  bool little_ = false;
  std::array<std::vector<Entry>, kDirCount> dirs_;
};

// The APP1 payload of a saved JPEG from the opened photo's EXIF block. With
// `thumbnail`: holding it, or empty when that does not fit in one segment.
// Without: holding the maker's note when it fits, else without it, else
// empty.
std::vector<uint8_t> JpegPayload(const ExifBlock& block, uint32_t width, uint32_t height,
                                 const std::vector<uint8_t>* thumbnail);

}  // namespace velmora::exif
