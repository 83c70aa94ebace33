// A phone's HEIF/AVIF photo brings its EXIF block (after the 4-byte offset
// of HEIF's Exif item) and colour profile to a saved JPEG. The AVIF is made
// here through libheif, with the metadata a phone would give it.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <memory>

#include "files/FileTestUtil.h"
#include "files/MetadataChecks.h"

namespace velmora::test {
namespace {

class HeifMetadataTest : public TempDirTest {};

// False (and a skipped test) when this libheif has no AV1 encoder.
bool WriteAvif(const std::string& path, const Bytes& tiff, const Bytes& icc) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  heif_image* raw = nullptr;
  if (heif_image_create(32, 16, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw).code != heif_error_Ok)
    return false;
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw, heif_image_release);
  heif_image_add_plane(image.get(), heif_channel_interleaved, 32, 16, 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = plane + y * stride + 3 * x;
      p[0] = uint8_t(8 * x), p[1] = uint8_t(16 * y), p[2] = 100;
    }
  heif_image_set_raw_color_profile(image.get(), "prof", icc.data(), icc.size());
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &encoder).code != heif_error_Ok)
    return false;
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_image_handle* handle = nullptr;
  const bool encoded = heif_context_encode_image(context.get(), image.get(), encoder, nullptr, &handle).code == heif_error_Ok;
  heif_encoder_release(encoder);
  if (!encoded) return false;
  const bool ok = heif_context_add_exif_metadata(context.get(), handle, tiff.data(), static_cast<int>(tiff.size())).code ==
                      heif_error_Ok &&
                  heif_context_write_to_file(context.get(), path.c_str()).code == heif_error_Ok;
  heif_image_handle_release(handle);
  return ok;
}

TEST_F(HeifMetadataTest, PhonePhotoKeepsItsMetadataInASavedJpeg) {
  CameraOptions o;
  o.orientation = 1;  // HEIF turns its pictures by its own boxes
  const CraftedExif c = CameraExif(o);
  const Bytes icc = CraftIcc("RGB ");
  if (!WriteAvif(Path("phone.avif"), c.tiff, icc)) GTEST_SKIP() << "libheif cannot encode AV1 here";

  IEBitmap photo;
  PhotoMetadata metadata;
  ASSERT_TRUE(ReadImage(Path("phone.avif"), photo, metadata));
  EXPECT_EQ(metadata.exif, c.tiff);
  EXPECT_EQ(metadata.icc, icc);
  SaveParams p;
  p.metadata = &metadata;
  ASSERT_TRUE(WriteImage(Path("saved.jpg"), photo, p));
  ExpectCameraMetadata(Path("saved.jpg"), 32, 16, icc, false);
}

}  // namespace
}  // namespace velmora::test
