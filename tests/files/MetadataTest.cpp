// A photo's EXIF block and colour profile survive a save: read from JPEG,
// PNG, WebP (and TIFF's profile), rewritten for the saved picture, written
// into JPEG, PNG, TIFF and WebP; a damaged block is dropped, never copied.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/FileTestUtil.h"
#include "files/MetadataChecks.h"
#include "document/files/Exif.h"
#include "document/files/ImageFile.h"

namespace velmora::test {
namespace {

using exif::ExifBlock;

// A small JPEG standing in for the camera's (or our) thumbnail.
Bytes SmallJpeg(int w, int h, int quality = 80) {
  IEBitmap b(w, h, IEPixelFormat::ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.Pixel24(x, y) = IETriple{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x ^ y)};
  SaveParams p;
  p.jpegQuality = quality;
  Bytes out;
  // ASSERT_TRUE cannot be used in a function that returns a value, so a failed encode is only
  // reported and the caller gets whatever `out` holds, possibly nothing.
  EXPECT_TRUE(WriteJPEGToMemory(b, p, out));
  return out;
}

// Stored 64 x 32; orientation 6 turns it to 32 x 64.
IEBitmap Sideways() {
  // The channel values stay in byte range: at x = 63, 4 * 63 = 252, and at y = 31, 8 * 31 = 248.
  IEBitmap b(64, 32, IEPixelFormat::ie24RGB);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) b.Pixel24(x, y) = IETriple{uint8_t(4 * x), uint8_t(8 * y), 90};
  return b;
}

std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::optional<ExifBlock> ParseBytes(const Bytes& tiff) { return ExifBlock::Parse(tiff.data(), tiff.size()); }

// Entries compared field by field (the GPS position must come back exactly).
bool SameEntries(const std::vector<ExifBlock::Entry>& a, const std::vector<ExifBlock::Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].tag != b[i].tag || a[i].type != b[i].type || a[i].count != b[i].count || a[i].value != b[i].value)
      return false;
  return true;
}

std::string Text(const ExifBlock& block, ExifBlock::Dir dir, uint16_t tag) {
  const ExifBlock::Entry* e = block.Find(dir, tag);
  // The c_str() round trip cuts the value at its first NUL, so ASCII values stored with their
  // terminating zero compare equal to plain literals such as "R98". A missing tag gives "(none)",
  // so the failure message shows the absence.
  return e ? std::string(e->value.begin(), e->value.end()).c_str() : std::string("(none)");
}

// ---------------------------------------------------------------------------
// Damaged blocks

struct Fault {
  // Label for the scoped trace; `damage` edits the crafted block in place, using the TiffCraft for
  // the block's byte order.
  const char* what;
  void (*damage)(CraftedExif& c, const TiffCraft& t);
};

// Offset of entry `i` of the directory at `table`.
std::size_t EntryAt(uint32_t table, std::size_t i) { return table + 2 + 12 * i; }

// A directory holds a 2-byte count and then 12-byte entries, so entry 2 of a table at 100 starts
// at 126. Within an entry the type is at +2, the count at +4 and the value or its offset at +8.
// The header's first-directory offset is at 4 and its 42 is at 2.
const Fault kFaults[] = {
    {"first directory past the end", [](CraftedExif& c, const TiffCraft& t) { t.PutU32(c.tiff, 4, uint32_t(c.tiff.size() + 10)); }},
    {"entry count past the end", [](CraftedExif& c, const TiffCraft& t) { t.PutU16(c.tiff, c.gps, 0xFFFF); }},
    {"value offset past the end",
     [](CraftedExif& c, const TiffCraft& t) { t.PutU32(c.tiff, EntryAt(c.gps, 2) + 8, uint32_t(c.tiff.size() - 8)); }},
    {"count whose size wraps 32 bits",  // 0x20000001 rationals = 8 bytes when the product wraps
     [](CraftedExif& c, const TiffCraft& t) { t.PutU32(c.tiff, EntryAt(c.gps, 2) + 4, 0x20000001); }},
    {"thumbnail directory is the first directory",
     [](CraftedExif& c, const TiffCraft& t) { t.PutU32(c.tiff, EntryAt(c.ifd0, 7), c.ifd0); }},
    {"Exif pointer back at the first directory",
     [](CraftedExif& c, const TiffCraft& t) { t.PutU32(c.tiff, EntryAt(c.ifd0, 5) + 8, c.ifd0); }},
    {"GPS pointer into the Exif directory",
     [](CraftedExif& c, const TiffCraft& t) { t.PutU32(c.tiff, EntryAt(c.ifd0, 6) + 8, c.exif + 12); }},
    {"Exif pointer of the wrong type", [](CraftedExif& c, const TiffCraft& t) { t.PutU16(c.tiff, EntryAt(c.ifd0, 5) + 2, 2); }},
    {"values that claim more than the block",  // two entries over the same bytes, each nearly the whole block
     [](CraftedExif& c, const TiffCraft& t) {
       // Each of the two entries claims n 8-byte values from offset 8. For a 400-byte block, n =
       // 48, so each covers 384 bytes ending at 392. Each fits alone, so only the two together
       // exceed the block.
       const uint32_t n = uint32_t(c.tiff.size() - 16) / 8;
       for (std::size_t i : {2, 4}) {
         t.PutU32(c.tiff, EntryAt(c.gps, i) + 4, n);
         t.PutU32(c.tiff, EntryAt(c.gps, i) + 8, 8);
       }
     }},
    {"truncated", [](CraftedExif& c, const TiffCraft&) { c.tiff.resize(c.gps + 20); }},
    {"no byte order mark", [](CraftedExif& c, const TiffCraft&) { c.tiff[0] = 'X'; }},
    {"not TIFF", [](CraftedExif& c, const TiffCraft& t) { t.PutU16(c.tiff, 2, 43); }},
};

class MetadataTest : public TempDirTest {};

TEST_F(MetadataTest, DamagedBlockIsDroppedAndThePhotoStillOpensAndSaves) {
  for (bool little : {true, false}) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(f.what) + (little ? " (II)" : " (MM)"));
      CameraOptions o;
      o.little = little;
      o.thumbnail = SmallJpeg(16, 12);
      CraftedExif c = CameraExif(o);
      // Checked before the damage, so the failure expected below comes from the damage alone.
      ASSERT_TRUE(ParseBytes(c.tiff)) << "the undamaged block parses";
      f.damage(c, TiffCraft(little));
      EXPECT_FALSE(ParseBytes(c.tiff));

      const Bytes icc = CraftIcc("RGB ");
      WriteBytes(Path("in.jpg"), CameraJpeg(Sideways(), c.tiff, icc));
      IEBitmap photo;
      PhotoMetadata metadata;
      ASSERT_TRUE(ReadImage(Path("in.jpg"), photo, metadata));
      // The reader drops the whole block rather than keeping the entries it could read.
      EXPECT_TRUE(metadata.exif.empty());
      EXPECT_EQ(metadata.icc, icc) << "the profile does not depend on the block";
      // Saved with the rest of the metadata, the file has no EXIF at all.
      SaveParams p;
      p.metadata = &metadata;
      ASSERT_TRUE(WriteImage(Path("out.jpg"), photo, p));
      const Bytes out = ReadBytes(Path("out.jpg"));
      // std::begin on the literal gives its first character; + 4 leaves out the terminating NUL,
      // so only the four letters are searched for in the whole saved file.
      EXPECT_EQ(std::search(out.begin(), out.end(), std::begin("Exif"), std::begin("Exif") + 4), out.end());
    }
  }
}

// ---------------------------------------------------------------------------
// The rewriter

TEST_F(MetadataTest, RewrittenBlockDescribesTheSavedPicture) {
  // The two thumbnails differ in size, so matching newThumb below shows that the rewriter stored
  // the one it was given, not the camera's.
  const Bytes oldThumb = SmallJpeg(40, 30), newThumb = SmallJpeg(160, 100);
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    CameraOptions o;
    o.little = little;
    o.thumbnail = oldThumb;
    o.makerNoteSize = 200;
    const CraftedExif c = CameraExif(o);
    const auto source = ParseBytes(c.tiff);
    ASSERT_TRUE(source);

    struct Case {
      const char* what;
      const Bytes* thumbnail;
      bool makerNote;
    } cases[] = {{"new thumbnail, maker's note", &newThumb, true}, {"no thumbnail, no maker's note", nullptr, false}};
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      // The first two values come back as the 0xA002 and 0xA003 dimensions. The third is the
      // thumbnail to store (null for none), and the fourth keeps or drops the maker's note.
      const Bytes out = source->Write({320, 200, k.thumbnail, k.makerNote});
      const auto block = ParseBytes(out);
      ASSERT_TRUE(block);
      EXPECT_EQ(block->LittleEndian(), little);
      // The saved picture is already upright, so the orientation is reset to 1 whatever the camera
      // stored.
      EXPECT_EQ(block->Number(ExifBlock::kImage, 0x0112), 1u);
      EXPECT_EQ(block->Number(ExifBlock::kExif, 0xA002), 320u);
      EXPECT_EQ(block->Number(ExifBlock::kExif, 0xA003), 200u);
      EXPECT_EQ(Text(*block, ExifBlock::kImage, 0x010F), "Velmora Optics");
      EXPECT_EQ(Text(*block, ExifBlock::kExif, 0x9003), "2026:07:14 18:30:05");
      EXPECT_EQ(Text(*block, ExifBlock::kInterop, 0x0001), "R98");
      EXPECT_TRUE(SameEntries(block->Entries(ExifBlock::kGps), source->Entries(ExifBlock::kGps)));
      // Each side is a one-element vector built by dereferencing Find. Both the source and the
      // rewritten block must carry this entry, or the test dereferences null.
      EXPECT_TRUE(SameEntries({*block->Find(ExifBlock::kExif, 0x829A)}, {*source->Find(ExifBlock::kExif, 0x829A)}));

      Bytes thumb;
      // Thumbnail takes the JPEG payload form, so the bare TIFF from Write is wrapped first.
      const Bytes payload = ExifPayload(out);
      EXPECT_EQ(exif::Thumbnail(payload.data(), payload.size(), thumb), k.thumbnail != nullptr);
      if (k.thumbnail) {
        EXPECT_EQ(thumb, newThumb);
      }

      const ExifBlock::Entry* note = block->Find(ExifBlock::kExif, 0x927C);
      ASSERT_EQ(note != nullptr, k.makerNote);
      if (note) {
        // Where the camera put it, so the offsets inside it still hold.
        EXPECT_EQ(note->offset, c.makerNote);
        EXPECT_EQ(Bytes(out.begin() + c.makerNote, out.begin() + c.makerNote + c.makerNoteSize),
                  Bytes(c.tiff.begin() + c.makerNote, c.tiff.begin() + c.makerNote + c.makerNoteSize));
      }
    }
  }
}

// Readers take the first of a repeated tag: a second orientation left in
// the block would turn the saved picture again in some of them.
TEST_F(MetadataTest, RepeatedTagIsWrittenOnceWithItsFirstValue) {
  CraftedExif c = CameraExif({});
  const TiffCraft t(c.little);
  // The model's entry becomes a second orientation, 8.
  t.PutU16(c.tiff, EntryAt(c.ifd0, 1), 0x0112);
  t.PutU16(c.tiff, EntryAt(c.ifd0, 1) + 2, 3);
  t.PutU32(c.tiff, EntryAt(c.ifd0, 1) + 4, 1);
  t.PutU32(c.tiff, EntryAt(c.ifd0, 1) + 8, 0);
  t.PutU16(c.tiff, EntryAt(c.ifd0, 1) + 8, 8);
  const auto source = ParseBytes(c.tiff);
  ASSERT_TRUE(source);
  // No thumbnail is stored and the maker's note is kept.
  const auto block = ParseBytes(source->Write({10, 10, nullptr, true}));
  ASSERT_TRUE(block);
  int orientations = 0;
  // Each comparison adds 0 or 1 to the count.
  for (const auto& e : block->Entries(ExifBlock::kImage)) orientations += e.tag == 0x0112;
  EXPECT_EQ(orientations, 1);
  EXPECT_EQ(block->Number(ExifBlock::kImage, 0x0112), 1u);
}

TEST_F(MetadataTest, JpegSegmentDropsTheThumbnailThenTheMakerNoteToFit) {
  // 8000 bytes with no JPEG structure: the rewriter copies them as they are.
  const Bytes thumb(8000, 0xAB);  // the rewriter stores it as it is
  struct Case {
    std::size_t makerNote;
    bool thumbnail, note;
  } cases[] = {{64, true, true}, {60000, false, true}, {70000, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.makerNote);
    CameraOptions o;
    o.makerNoteSize = k.makerNote;
    const auto source = ParseBytes(CameraExif(o).tiff);
    ASSERT_TRUE(source);
    Bytes payload = exif::JpegPayload(*source, 100, 50, &thumb);
    // An empty first result means the thumbnail did not fit; the retry leaves it out. In the 70000
    // case the second call must still succeed with no note, so JpegPayload drops the note itself.
    if (payload.empty()) payload = exif::JpegPayload(*source, 100, 50, nullptr);
    ASSERT_FALSE(payload.empty());
    EXPECT_LE(payload.size(), exif::kMaxPayload);
    const auto block = ParseBytes(Bytes(payload.begin() + exif::kHeaderSize, payload.end()));
    ASSERT_TRUE(block);
    Bytes stored;
    EXPECT_EQ(exif::Thumbnail(payload.data(), payload.size(), stored), k.thumbnail);
    EXPECT_EQ(block->Find(ExifBlock::kExif, 0x927C) != nullptr, k.note);
    // The six GPS entries survive in every case; only the thumbnail and the note are given up.
    EXPECT_EQ(block->Entries(ExifBlock::kGps).size(), 6u);
  }
}

// ---------------------------------------------------------------------------
// Through the files

TEST_F(MetadataTest, CameraPhotoKeepsItsMetadataInEveryFormatThatCarriesIt) {
  const Bytes icc = CraftIcc("RGB ");
  for (bool little : {true, false}) {
    CameraOptions o;
    o.little = little;
    o.thumbnail = SmallJpeg(160, 80);
    const CraftedExif c = CameraExif(o);
    // The profile in three chunks, reassembled in order.
    Bytes plain;
    ASSERT_TRUE(WriteJPEGToMemory(Sideways(), {}, plain));
    WriteBytes(Path("camera.jpg"), WithSegments(plain, ExifPayload(c.tiff), icc, 50));

    IEBitmap photo;
    PhotoMetadata metadata;
    ASSERT_TRUE(ReadImage(Path("camera.jpg"), photo, metadata));
    // Sideways is stored 64 x 32, so a width of 32 shows that orientation 6 was applied on
    // reading.
    ASSERT_EQ(photo.Width(), 32) << "turned upright by orientation 6";
    // The reader keeps the bare TIFF block unchanged; rewriting happens only on saving.
    EXPECT_EQ(metadata.exif, c.tiff);
    EXPECT_EQ(metadata.icc, icc);
    for (const std::string ext : {"jpg", "png", "tif", "webp"}) {
      // ExpectCameraMetadata traces the path, so the extension is already in the failure output.
      SCOPED_TRACE(little ? "II" : "MM");
      SaveParams p;
      // A thumbnail is asked for in every format, but only the JPEG is checked for one.
      p.embedThumbnail = true;
      p.metadata = &metadata;
      const std::string path = Path("saved." + ext);
      ASSERT_TRUE(WriteImage(path, photo, p));
      ExpectCameraMetadata(path, 32, 64, icc, ext == "jpg");
      if (ext == "png") {
        // One EXIF chunk, before the pixels, where every reader looks.
        const std::string file = ToString(ReadBytes(path));
        const std::size_t at = file.find("eXIf");
        EXPECT_LT(at, file.find("IDAT"));
        EXPECT_EQ(file.find("eXIf", at + 4), std::string::npos);
      }
      if (ext != "jpg" && ext != "tif") {
        // No place for the thumbnail's directory outside JPEG (TIFF stores a
        // reduced image of its own).
        PhotoMetadata read;
        IEBitmap again;
        ASSERT_TRUE(ReadImage(path, again, read));
        // The exif read back is assumed to parse; a null result would be dereferenced here.
        EXPECT_TRUE(ParseBytes(read.exif)->Entries(ExifBlock::kThumbnail).empty());
      }
    }
  }
}

TEST_F(MetadataTest, ProfileIsKeptOnlyWhenWholeAndFitForThePixels) {
  struct Case {
    const char* what;
    const char* space;
    std::vector<int> sequence;  // of three chunks
    bool grey;                  // the picture saved
    bool whole;                 // the profile as read
  } cases[] = {
      {"grey profile, grey picture", "GRAY", {}, true, true},
      {"colour profile, grey picture", "RGB ", {}, true, true},
      {"printer profile of a CMYK photo", "CMYK", {}, false, true},
      {"chunk numbered twice", "RGB ", {1, 1, 3}, false, false},
      {"chunk numbered past the count", "RGB ", {1, 2, 4}, false, false},
  };
  for (const Case& k : cases) {
    const Bytes icc = CraftIcc(k.space);
    Bytes plain;
    ASSERT_TRUE(WriteJPEGToMemory(Sideways(), {}, plain));
    // The empty argument leaves out the EXIF segment, so only the profile chunks are added.
    WriteBytes(Path("in.jpg"), WithSegments(plain, {}, icc, 50, k.sequence));
    IEBitmap photo;
    PhotoMetadata metadata;
    // Broken chunk numbering must not stop the photo from opening.
    ASSERT_TRUE(ReadImage(Path("in.jpg"), photo, metadata)) << k.what;
    if (k.grey) {
      // Converting to 8-bit grey makes the saved picture grey, so an RGB profile no longer fits
      // it.
      ASSERT_TRUE(photo.ConvertFormat(IEPixelFormat::ie8g));
    }
    for (const std::string ext : {"jpg", "png", "tif", "webp"}) {
      SCOPED_TRACE(std::string(k.what) + ", " + ext);
      SaveParams p;
      p.metadata = &metadata;
      ASSERT_TRUE(WriteImage(Path("out." + ext), photo, p));
      PhotoMetadata back;
      IEBitmap again;
      ASSERT_TRUE(ReadImage(Path("out." + ext), again, back));
      // WebP stores colour only: a grey picture goes out as RGB.
      const bool writtenGrey = k.grey && ext != "webp";
      // A profile is kept when it was read whole and its space matches the written pixels. A
      // colour profile on a grey picture is dropped for jpg, png and tif. In WebP the same picture
      // is written as RGB, so the profile is kept. CMYK is never kept.
      const bool kept = k.whole && std::string(k.space) == (writtenGrey ? "GRAY" : "RGB ");
      EXPECT_EQ(back.icc == icc, kept);
      // Together these allow only two outcomes: the same profile back, or none.
      EXPECT_EQ(back.icc.empty(), !kept);
    }
  }
}

TEST_F(MetadataTest, PictureWithoutMetadataIsWrittenAsBefore) {
  const IEBitmap photo = Sideways();
  // A default-constructed PhotoMetadata carries no EXIF and no profile.
  const PhotoMetadata none;
  for (const std::string ext : {"jpg", "png", "tif", "webp"}) {
    SCOPED_TRACE(ext);
    SaveParams with, without;
    // Both saves embed a thumbnail, so only the metadata pointer differs between them.
    with.embedThumbnail = without.embedThumbnail = true;
    with.metadata = &none;
    ASSERT_TRUE(WriteImage(Path("a." + ext), photo, without));
    ASSERT_TRUE(WriteImage(Path("b." + ext), photo, with));
    // Passing empty metadata must give the same bytes as passing none.
    EXPECT_EQ(ReadBytes(Path("a." + ext)), ReadBytes(Path("b." + ext)));
  }
}

}  // namespace
}  // namespace velmora::test
