// Checks of the metadata a saved file carries, shared by the tests of the
// files, of Save As and of velmora-batch.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "document/files/Exif.h"
#include "files/PhotoCraft.h"

namespace velmora::test {

// The EXIF block a saved file carries: through the reader, or for TIFF the
// file itself, whose first directory is the picture's.
inline std::optional<exif::ExifBlock> SavedExif(const std::string& path, const PhotoMetadata& read) {
  if (LowerExtension(path) == "tif") {
    const Bytes file = FileBytes(path);
    return exif::ExifBlock::Parse(file.data(), file.size());
  }
  return exif::ExifBlock::Parse(read.exif.data(), read.exif.size());
}

// The file at `path` holds a w x h picture and the crafted camera photo's
// metadata rewritten for it: orientation 1, the new size, the camera, the
// date and the GPS position as they were, the profile `icc`; a JPEG saved
// with its thumbnail holds a new one, 160 pixels wide.
inline void ExpectCameraMetadata(const std::string& path, int w, int h, const Bytes& icc, bool thumbnail) {
  SCOPED_TRACE(path);
  using exif::ExifBlock;
  PhotoMetadata read;
  IEBitmap picture;
  ASSERT_TRUE(ReadImage(path, picture, read));
  EXPECT_EQ(picture.Width(), w) << "turned once only";
  EXPECT_EQ(picture.Height(), h);
  EXPECT_EQ(read.icc, icc);
  const auto block = SavedExif(path, read);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->Number(ExifBlock::kImage, 0x0112).value_or(1), 1u);
  EXPECT_EQ(block->Number(ExifBlock::kExif, 0xA002), uint32_t(w));
  EXPECT_EQ(block->Number(ExifBlock::kExif, 0xA003), uint32_t(h));
  auto text = [&](ExifBlock::Dir dir, uint16_t tag) {
    const ExifBlock::Entry* e = block->Find(dir, tag);
    return e ? std::string(e->value.begin(), e->value.end()) : std::string();
  };
  EXPECT_EQ(text(ExifBlock::kImage, 0x0110), std::string("VC-1", 5));
  EXPECT_EQ(text(ExifBlock::kExif, 0x9003), std::string("2026:07:14 18:30:05", 20));
  const std::vector<CraftTag> gps = GpsTags(TiffCraft(block->LittleEndian()));
  const auto& stored = block->Entries(ExifBlock::kGps);
  ASSERT_EQ(stored.size(), gps.size());
  for (std::size_t i = 0; i < gps.size(); ++i) {
    EXPECT_EQ(stored[i].tag, gps[i].tag);
    EXPECT_EQ(stored[i].type, gps[i].type);
    EXPECT_EQ(stored[i].count, gps[i].count);
    EXPECT_EQ(stored[i].value, gps[i].value);
  }
  if (!thumbnail) return;
  Bytes thumb;
  const Bytes payload = ExifPayload(read.exif);
  ASSERT_TRUE(exif::Thumbnail(payload.data(), payload.size(), thumb));
  const std::string thumbPath = path + ".thumb.jpg";
  PutFile(thumbPath, thumb);
  IEBitmap t;
  ASSERT_TRUE(ReadImage(thumbPath, t));
  EXPECT_EQ(t.Width(), 160);
  EXPECT_EQ(t.Height(), 160 * h / w);
}

// The file at `path` carries no EXIF data and no profile.
inline void ExpectNoMetadata(const std::string& path) {
  SCOPED_TRACE(path);
  PhotoMetadata read;
  IEBitmap picture;
  ASSERT_TRUE(ReadImage(path, picture, read));
  EXPECT_TRUE(read.icc.empty());
  const auto block = SavedExif(path, read);
  if (LowerExtension(path) == "tif")
    EXPECT_TRUE(block && block->Entries(exif::ExifBlock::kExif).empty() && block->Entries(exif::ExifBlock::kGps).empty());
  else
    EXPECT_TRUE(read.exif.empty());
}

}  // namespace velmora::test
