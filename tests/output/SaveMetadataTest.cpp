// A camera photo opened, decorated and saved keeps its date, camera, place
// and colour profile: through "Save As..." to every format that carries
// them, and through the JPEG optimizer; a photo opened after it does not
// inherit them.
#include <gtest/gtest.h>

#include "OutputFixture.h"
#include "files/MetadataChecks.h"
#include "imaging/ImageProc.h"
#include "output/JpegOptimizer.h"
#include "output/SaveAs.h"

namespace velmora {
namespace {

using test::Bytes;

class SaveMetadataTest : public test::OutputTest {
 protected:
  // A 64 x 32 photo stored sideways (orientation 6) with GPS, a thumbnail,
  // a maker's note and a colour profile; it opens as 32 x 64.
  void OpenCameraPhoto() {
    test::CameraOptions o;
    o.thumbnail = Bytes(600, 0x55);
    const test::CraftedExif c = test::CameraExif(o);
    test::PutFile(Path("camera.jpg"), test::CameraJpeg(test::Smooth(64, 32), c.tiff, icc_));
    ASSERT_TRUE(doc_->OpenFile(Path("camera.jpg")));
    ASSERT_EQ(doc_->Layer0().Width(), 32);
  }
  bool SaveAsTyped(const std::string& name) {
    ui_.paths.push_back(Path(name));
    return save_.SaveAs();
  }

  const Bytes icc_ = test::CraftIcc("RGB ");
  SaveCommands save_{*doc_};
};

TEST_F(SaveMetadataTest, SaveAsKeepsTheCameraDataForTheSavedPicture) {
  OpenCameraPhoto();
  // Decorated: the saved picture is larger than the photo.
  test::Apply(doc_->Layer0(), [](ImageProc& p) { p.Resample(40, 80, rfTriangle); });
  for (const std::string ext : {"jpg", "png", "tif", "webp"}) {
    ASSERT_TRUE(SaveAsTyped("saved." + ext)) << ext;
    test::ExpectCameraMetadata(Path("saved." + ext), 40, 80, icc_, ext == "jpg");
  }
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(SaveMetadataTest, APhotoOpenedLaterDoesNotInheritTheMetadata) {
  OpenCameraPhoto();
  Load(test::Smooth(30, 20));  // opens a plain file
  ASSERT_TRUE(SaveAsTyped("plain.jpg"));
  const std::string bytes = ReadBytes(Path("plain.jpg"));
  EXPECT_EQ(bytes.find("VC-1"), std::string::npos);
  EXPECT_EQ(bytes.find("ICC_PROFILE"), std::string::npos);
  // The thumbnail segment of our own is there, as for every photo.
  EXPECT_NE(bytes.find(std::string("Exif\0\0", 6)), std::string::npos);
}

TEST_F(SaveMetadataTest, OptimizerSavesTheMetadataAndCountsItInTheSize) {
  OpenCameraPhoto();
  JpegOptimizer optimizer(ui_, dir_);
  optimizer.Activate(doc_->Layer0(), {}, doc_->Imaga().IO().Metadata);
  const uint64_t withMetadata = optimizer.CompressedSize();
  ui_.paths = {Path("optimized")};
  ASSERT_TRUE(optimizer.Save({}));
  test::ExpectCameraMetadata(Path("optimized.jpg"), 32, 64, icc_, false);
  EXPECT_EQ(withMetadata, test::FileBytes(Path("optimized.jpg")).size());
}

}  // namespace
}  // namespace velmora
