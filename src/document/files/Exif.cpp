#include "document/files/Exif.h"

#include <algorithm>
#include <cstring>

namespace velmora::exif {

namespace {

constexpr uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientation = 0x0112;
constexpr uint16_t kThumbnailOffset = 0x0201;
constexpr uint16_t kThumbnailLength = 0x0202;
constexpr uint16_t kShort = 3, kLong = 4;

// The TIFF structure after the "Exif\0\0" header; every read is checked
// against its end, and offsets are taken as untrusted.
class Tiff {
 public:
  Tiff(const uint8_t* payload, std::size_t size) {
    if (size < sizeof kHeader + 8 || std::memcmp(payload, kHeader, sizeof kHeader) != 0) return;
    data_ = payload + sizeof kHeader;
    size_ = size - sizeof kHeader;
    if (data_[0] == 'I' && data_[1] == 'I')
      little_ = true;
    else if (data_[0] != 'M' || data_[1] != 'M')
      data_ = nullptr;
    uint32_t magic;
    if (!data_ || !U16(2, magic) || magic != 42) data_ = nullptr;
  }
  bool Valid() const { return data_ != nullptr; }
  const uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

  bool U16(uint64_t at, uint32_t& v) const {
    if (!data_ || at + 2 > size_) return false;
    const uint8_t* p = data_ + at;
    v = little_ ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
    return true;
  }
  bool U32(uint64_t at, uint32_t& v) const {
    if (!data_ || at + 4 > size_) return false;
    const uint8_t* p = data_ + at;
    v = little_ ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)
                : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]});
    return true;
  }
  // Offset of image directory `index` (0 or 1); false when missing.
  bool Directory(int index, uint32_t& offset) const {
    if (!U32(4, offset)) return false;
    for (int i = 0; i < index; ++i) {
      uint32_t count;
      if (offset == 0 || !U16(offset, count)) return false;
      uint32_t next;
      if (!U32(uint64_t{offset} + 2 + uint64_t{count} * 12, next) || next == offset) return false;
      offset = next;
    }
    return offset != 0;
  }
  // The value of a SHORT or LONG tag of the directory at `dir`.
  bool Tag(uint32_t dir, uint16_t tag, uint32_t& value) const {
    uint32_t count;
    if (!U16(dir, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t entry = uint64_t{dir} + 2 + uint64_t{i} * 12;
      uint32_t id, type, n;
      if (!U16(entry, id) || !U16(entry + 2, type) || !U32(entry + 4, n)) return false;
      if (id != tag || n != 1) continue;
      if (type == kShort) return U16(entry + 8, value);
      if (type == kLong) return U32(entry + 8, value);
      return false;
    }
    return false;
  }

 private:
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool little_ = false;
};

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutEntry(std::vector<uint8_t>& b, uint16_t tag, uint16_t type, uint32_t value) {
  Put16(b, tag);
  Put16(b, type);
  Put32(b, 1);
  if (type == kShort) {
    Put16(b, value);
    Put16(b, 0);
  } else {
    Put32(b, value);
  }
}

}  // namespace

int Orientation(const uint8_t* payload, std::size_t size) {
  const Tiff t(payload, size);
  uint32_t dir, value;
  if (!t.Valid() || !t.Directory(0, dir) || !t.Tag(dir, kOrientation, value)) return 1;
  return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

bool Thumbnail(const uint8_t* payload, std::size_t size, std::vector<uint8_t>& jpeg) {
  const Tiff t(payload, size);
  uint32_t dir, offset, length;
  if (!t.Valid() || !t.Directory(1, dir) || !t.Tag(dir, kThumbnailOffset, offset) ||
      !t.Tag(dir, kThumbnailLength, length))
    return false;
  if (uint64_t{offset} + length > t.Size() || length == 0) return false;
  jpeg.assign(t.Data() + offset, t.Data() + offset + length);
  return true;
}

std::vector<uint8_t> MakePayload(const std::vector<uint8_t>& jpeg) {
  // Header, then directory 0 (one entry) at 8, directory 1 (three
  // entries) right after it, then the thumbnail.
  constexpr uint32_t kIfd0 = 8, kIfd0Size = 2 + 12 + 4, kIfd1 = kIfd0 + kIfd0Size, kIfd1Size = 2 + 3 * 12 + 4;
  constexpr uint32_t kData = kIfd1 + kIfd1Size;
  if (jpeg.size() > kMaxPayload - sizeof kHeader - kData) return {};
  std::vector<uint8_t> b(kHeader, kHeader + sizeof kHeader);
  b.insert(b.end(), {'I', 'I', 42, 0});
  Put32(b, kIfd0);
  Put16(b, 1);
  PutEntry(b, kOrientation, kShort, 1);
  Put32(b, kIfd1);
  Put16(b, 3);
  PutEntry(b, 0x0103, kShort, 6);  // compression: JPEG
  PutEntry(b, kThumbnailOffset, kLong, kData);
  PutEntry(b, kThumbnailLength, kLong, static_cast<uint32_t>(jpeg.size()));
  Put32(b, 0);
  b.insert(b.end(), jpeg.begin(), jpeg.end());
  return b;
}

// ---------------------------------------------------------------------------
// The whole block

namespace {

constexpr uint16_t kImageWidth = 0x0100, kImageLength = 0x0101, kCompression = 0x0103;
constexpr uint16_t kExifPointer = 0x8769, kGpsPointer = 0x8825, kInteropPointer = 0xA005;
constexpr uint16_t kPixelX = 0xA002, kPixelY = 0xA003, kMakerNote = 0x927C;
constexpr uint16_t kIfdType = 13;

// Bytes of one element of a TIFF field type; 0 for types TIFF does not know.
uint32_t TypeSize(uint32_t type) {
  static constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < sizeof kSizes ? kSizes[type] : 0;
}

// Tags whose values are offsets of data outside the directories (strips,
// tiles, sub-images, the old thumbnail): copied, they would point at
// whatever the new layout puts there.
bool PointsOutside(uint16_t tag) {
  switch (tag) {
    case 0x0111: case 0x0117:  // strip offsets and byte counts
    case 0x0144: case 0x0145:  // tile offsets and byte counts
    case 0x014A:               // sub-IFDs
    case 0x0201: case 0x0202:  // JPEG interchange format and its length
      return true;
    default:
      return false;
  }
}

bool IsPointer(ExifBlock::Dir dir, uint16_t tag) {
  return (dir == ExifBlock::kImage && (tag == kExifPointer || tag == kGpsPointer)) ||
         (dir == ExifBlock::kExif && tag == kInteropPointer);
}

ExifBlock::Dir PointerTarget(uint16_t tag) {
  return tag == kExifPointer ? ExifBlock::kExif : tag == kGpsPointer ? ExifBlock::kGps : ExifBlock::kInterop;
}

uint16_t PointerTag(ExifBlock::Dir dir) {
  return dir == ExifBlock::kExif ? kExifPointer : dir == ExifBlock::kGps ? kGpsPointer : kInteropPointer;
}

// Reads the directories of a block; any fault makes Parse fail.
class Parser {
 public:
  Parser(const uint8_t* data, std::size_t size, bool little) : data_(data), size_(size), little_(little) {}

  uint32_t U16(uint64_t at) const {
    const uint8_t* p = data_ + at;
    return little_ ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
  }
  uint32_t U32(uint64_t at) const {
    const uint8_t* p = data_ + at;
    return little_ ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)
                   : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]});
  }

  // The directory at `offset` into `entries`; `next` gets the offset of the
  // following one. The pointers to sub-directories are followed by the caller.
  bool Directory(uint32_t offset, std::vector<ExifBlock::Entry>& entries, uint32_t& next) {
    if (offset < 8 || uint64_t{offset} + 2 > size_) return false;
    const uint32_t count = U16(offset);
    const uint64_t end = uint64_t{offset} + 2 + uint64_t{count} * 12 + 4;
    if (end > size_ || !Claim(offset, end)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t at = uint64_t{offset} + 2 + uint64_t{i} * 12;
      ExifBlock::Entry e;
      e.tag = static_cast<uint16_t>(U16(at));
      e.type = static_cast<uint16_t>(U16(at + 2));
      e.count = U32(at + 4);
      const uint32_t unit = TypeSize(e.type);
      if (unit == 0) continue;  // a type from the future: its size is unknown, so it is left out
      const uint64_t bytes = uint64_t{e.count} * unit;
      if (bytes <= 4) {
        e.value.assign(data_ + at + 8, data_ + at + 8 + bytes);
      } else {
        e.offset = U32(at + 8);
        if (uint64_t{e.offset} + bytes > size_) return false;
        // Honest values never share bytes, so together they fit in the
        // block; shared ones would let a small block claim gigabytes.
        valueBytes_ += bytes;
        if (valueBytes_ > size_) return false;
        e.value.assign(data_ + e.offset, data_ + e.offset + bytes);
      }
      if (++entries_ > kMaxEntries) return false;
      entries.push_back(std::move(e));
    }
    next = U32(end - 4);
    return true;
  }

 private:
  // Directories must not overlap: one pointing into another (or at itself)
  // is a loop or a forgery.
  bool Claim(uint64_t begin, uint64_t end) {
    for (const auto& [b, e] : claimed_)
      if (begin < e && b < end) return false;
    claimed_.push_back({begin, end});
    return true;
  }

  // Cameras write a few hundred entries; tens of thousands of tiny ones
  // would only cost memory.
  static constexpr uint32_t kMaxEntries = 10000;

  const uint8_t* data_;
  std::size_t size_;
  bool little_;
  uint64_t valueBytes_ = 0;
  uint32_t entries_ = 0;
  std::vector<std::pair<uint64_t, uint64_t>> claimed_;
};

// Grows a block in the order it is laid out, keeping one range free for
// the maker's note at its original offset.
class Layout {
 public:
  Layout(bool little, uint64_t reservedBegin, uint64_t reservedEnd)
      : little_(little), reservedBegin_(reservedBegin), reservedEnd_(reservedEnd) {
    out_.resize(8);
  }
  // A new range of `size` bytes on a word boundary.
  uint32_t Take(uint64_t size) {
    uint64_t at = out_.size() + (out_.size() & 1);
    if (reservedEnd_ > reservedBegin_ && at < reservedEnd_ && at + size > reservedBegin_)
      at = reservedEnd_ + (reservedEnd_ & 1);
    if (at + size > out_.size()) out_.resize(at + size);
    return static_cast<uint32_t>(at);
  }
  void Put(uint32_t at, const std::vector<uint8_t>& bytes) {
    if (at + bytes.size() > out_.size()) out_.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), out_.begin() + at);
  }
  void Put16(uint32_t at, uint32_t v) {
    out_[at] = static_cast<uint8_t>(little_ ? v : v >> 8);
    out_[at + 1] = static_cast<uint8_t>(little_ ? v >> 8 : v);
  }
  void Put32(uint32_t at, uint32_t v) {
    Put16(at + (little_ ? 0 : 2), v & 0xFFFF);
    Put16(at + (little_ ? 2 : 0), v >> 16);
  }
  std::vector<uint8_t> Finish() { return std::move(out_); }

 private:
  bool little_;
  uint64_t reservedBegin_, reservedEnd_;
  std::vector<uint8_t> out_;
};

std::vector<uint8_t> Encode16(bool little, uint32_t v) {
  return little ? std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)} : std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)};
}
std::vector<uint8_t> Encode32(bool little, uint32_t v) {
  std::vector<uint8_t> b = Encode16(little, little ? v & 0xFFFF : v >> 16);
  const std::vector<uint8_t> rest = Encode16(little, little ? v >> 16 : v & 0xFFFF);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// A SHORT when the value fits in one (as cameras write sizes), else a LONG.
ExifBlock::Entry SizeEntry(bool little, uint16_t tag, uint32_t value) {
  ExifBlock::Entry e;
  e.tag = tag;
  e.count = 1;
  e.type = value <= 0xFFFF ? kShort : kLong;
  e.value = value <= 0xFFFF ? Encode16(little, value) : Encode32(little, value);
  return e;
}

void Replace(std::vector<ExifBlock::Entry>& entries, ExifBlock::Entry e) {
  for (auto& old : entries)
    if (old.tag == e.tag) {
      old = std::move(e);
      return;
    }
  entries.push_back(std::move(e));
}

}  // namespace

std::optional<ExifBlock> ExifBlock::Parse(const uint8_t* tiff, std::size_t size) {
  if (!tiff || size < 8 || size > kMaxSize) return std::nullopt;
  ExifBlock block;
  if (tiff[0] == 'I' && tiff[1] == 'I')
    block.little_ = true;
  else if (tiff[0] != 'M' || tiff[1] != 'M')
    return std::nullopt;
  Parser p(tiff, size, block.little_);
  if (p.U16(2) != 42) return std::nullopt;
  uint32_t next = 0;
  if (!p.Directory(p.U32(4), block.dirs_[kImage], next)) return std::nullopt;
  if (next != 0) {
    uint32_t ignored;
    if (!p.Directory(next, block.dirs_[kThumbnail], ignored)) return std::nullopt;
  }
  // The sub-directories hang off the first directory (Exif, GPS) and the
  // Exif directory (interoperability); each is read once.
  for (Dir parent : {kImage, kExif}) {
    auto& entries = block.dirs_[parent];
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry e = entries[i];
      if (!IsPointer(parent, e.tag)) continue;
      if ((e.type != kLong && e.type != kIfdType) || e.count != 1) return std::nullopt;
      const Dir child = PointerTarget(e.tag);
      if (!block.dirs_[child].empty()) return std::nullopt;  // a second pointer to the same kind
      uint32_t ignored;
      if (!p.Directory(block.Number(parent, e.tag).value_or(0), block.dirs_[child], ignored)) return std::nullopt;
    }
  }
  return block;
}

const ExifBlock::Entry* ExifBlock::Find(Dir dir, uint16_t tag) const {
  for (const Entry& e : dirs_[dir])
    if (e.tag == tag) return &e;
  return nullptr;
}

std::optional<uint32_t> ExifBlock::Number(Dir dir, uint16_t tag) const {
  const Entry* e = Find(dir, tag);
  if (!e || e->count != 1) return std::nullopt;
  const uint8_t* p = e->value.data();
  if (e->type == kShort) return little_ ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
  if (e->type == kLong || e->type == kIfdType)
    return little_ ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)
                   : (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]});
  return std::nullopt;
}

ExifBlock::Placed ExifBlock::WriteAt(const WriteOptions& options, uint32_t base) const {
  std::array<std::vector<Entry>, kDirCount> dirs;
  const Entry* makerNote = options.makerNote ? Find(kExif, kMakerNote) : nullptr;
  // A maker's note small enough to sit in its entry has no offset to keep,
  // nor has one that claimed to start inside the header.
  const bool pinned = makerNote && makerNote->value.size() > 4 && makerNote->offset >= 8;
  for (Dir d : {kImage, kExif, kGps, kInterop}) {
    // A tag written twice keeps its first value, as readers take it.
    std::vector<bool> seen(0x10000);
    for (const Entry& e : dirs_[d]) {
      if (PointsOutside(e.tag) || IsPointer(d, e.tag) || seen[e.tag]) continue;
      seen[e.tag] = true;
      if (d == kExif && e.tag == kMakerNote && !options.makerNote) continue;
      dirs[d].push_back(e);
    }
  }
  Replace(dirs[kImage], Entry{kOrientation, kShort, 1, Encode16(little_, 1), 0});
  for (Entry& e : dirs[kImage]) {
    if (e.tag == kImageWidth) e = SizeEntry(little_, kImageWidth, options.width);
    if (e.tag == kImageLength) e = SizeEntry(little_, kImageLength, options.height);
  }
  if (!dirs[kExif].empty() || !dirs[kInterop].empty()) {
    Replace(dirs[kExif], SizeEntry(little_, kPixelX, options.width));
    Replace(dirs[kExif], SizeEntry(little_, kPixelY, options.height));
  }
  const bool withThumbnail = options.thumbnail && !options.thumbnail->empty();
  if (withThumbnail) {
    dirs[kThumbnail].push_back(Entry{kCompression, kShort, 1, Encode16(little_, 6), 0});
    dirs[kThumbnail].push_back(Entry{kThumbnailOffset, kLong, 1, Encode32(little_, 0), 0});
    dirs[kThumbnail].push_back(
        Entry{kThumbnailLength, kLong, 1, Encode32(little_, static_cast<uint32_t>(options.thumbnail->size())), 0});
  }
  // The pointers, filled in once their directories have a place.
  for (Dir child : {kExif, kGps, kInterop})
    if (!dirs[child].empty())
      dirs[child == kInterop ? kExif : kImage].push_back(Entry{PointerTag(child), kLong, 1, Encode32(little_, 0), 0});
  for (auto& entries : dirs)
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

  const uint64_t noteBegin = pinned ? makerNote->offset : 0;
  Layout out(little_, noteBegin, pinned ? noteBegin + makerNote->value.size() : 0);
  out.Put(0, little_ ? std::vector<uint8_t>{'I', 'I', 42, 0} : std::vector<uint8_t>{'M', 'M', 0, 42});
  // The tables first, so that every pointer knows where its directory is.
  std::array<uint32_t, kDirCount> table{};
  for (int d = 0; d < kDirCount; ++d)
    if (d == kImage || !dirs[d].empty()) table[d] = out.Take(2 + 12 * uint64_t{dirs[d].size()} + 4);
  for (int d = 0; d < kDirCount; ++d) {
    if (d != kImage && dirs[d].empty()) continue;
    out.Put16(table[d], static_cast<uint32_t>(dirs[d].size()));
    for (std::size_t i = 0; i < dirs[d].size(); ++i) {
      Entry& e = dirs[d][i];
      const uint32_t at = table[d] + 2 + static_cast<uint32_t>(i) * 12;
      if (IsPointer(static_cast<Dir>(d), e.tag)) e.value = Encode32(little_, base + table[PointerTarget(e.tag)]);
      if (d == kThumbnail && e.tag == kThumbnailOffset) {
        const uint32_t thumbnailAt = out.Take(options.thumbnail->size());
        out.Put(thumbnailAt, *options.thumbnail);
        e.value = Encode32(little_, base + thumbnailAt);
      }
      out.Put16(at, e.tag);
      out.Put16(at + 2, e.type);
      out.Put32(at + 4, e.count);
      if (e.value.size() <= 4) {
        std::vector<uint8_t> inlined = e.value;
        inlined.resize(4, 0);
        out.Put(at + 8, inlined);
        continue;
      }
      const bool note = pinned && d == kExif && e.tag == kMakerNote;
      const uint32_t valueAt = note ? makerNote->offset : out.Take(e.value.size());
      out.Put32(at + 8, base + valueAt);
      out.Put(valueAt, e.value);
    }
    const uint32_t next = d == kImage && withThumbnail ? base + table[kThumbnail] : 0;
    out.Put32(table[d] + 2 + static_cast<uint32_t>(dirs[d].size()) * 12, next);
  }
  out.Put32(4, base + table[kImage]);
  for (uint32_t& at : table)
    if (at) at += base;
  return {out.Finish(), table};
}

std::vector<uint8_t> JpegPayload(const ExifBlock& block, uint32_t width, uint32_t height,
                                 const std::vector<uint8_t>* thumbnail) {
  std::vector<uint8_t> payload(kHeader, kHeader + sizeof kHeader);
  for (bool makerNote : {true, false}) {
    if (thumbnail && !makerNote) break;
    const std::vector<uint8_t> tiff = block.Write({width, height, thumbnail, makerNote});
    if (tiff.size() <= kMaxPayload - sizeof kHeader) {
      payload.insert(payload.end(), tiff.begin(), tiff.end());
      return payload;
    }
  }
  return {};
}

}  // namespace velmora::exif
