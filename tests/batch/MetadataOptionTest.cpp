// velmora-batch keeps a photo's EXIF data and colour profile by default, as
// Save As does, and leaves them out with --strip.
#include <gtest/gtest.h>

#include "batch/BatchFixture.h"
#include "files/MetadataChecks.h"

using namespace velmora;
using namespace velmora::test;

namespace {

TEST_F(BatchTest, PhotoKeepsItsMetadataUnlessStripped) {
  CameraOptions o;
  o.little = false;
  o.thumbnail = Bytes(400, 0x33);
  const Bytes icc = CraftIcc("RGB ");
  IEBitmap stored(48, 24, IEPixelFormat::ie24RGB);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x) stored.Pixel24(x, y) = IETriple{uint8_t(5 * x), uint8_t(9 * y), 40};
  PutFile(Path("camera.jpg"), CameraJpeg(stored, CameraExif(o).tiff, icc));

  for (const std::string ext : {"jpg", "png", "tif", "webp"}) {
    const std::string kept = Path("kept." + ext), stripped = Path("stripped." + ext);
    RunResult r = Run({Path("camera.jpg"), "--op", "Negative", "--thumbnail", "-o", kept});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectCameraMetadata(kept, 24, 48, icc, ext == "jpg");
    r = Run({Path("camera.jpg"), "--strip", "-o", stripped});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectNoMetadata(stripped);
  }
}

}  // namespace
