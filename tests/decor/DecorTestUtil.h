// A template library built by a test in a scratch folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "document/files/ImageFile.h"
#include "files/FileTestUtil.h"

namespace velmora::test {

class LibraryTest : public TempDirTest {
 protected:
  // Creates the folders on the way.
  std::string MakeDir(const std::string& rel) {
    std::filesystem::create_directories(Path(rel));
    return Path(rel);
  }
  std::string WriteText(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
    std::ofstream(Path(rel), std::ios::binary) << text;
    return Path(rel);
  }
  // A small real picture, in the format of the name's extension.
  std::string WritePicture(const std::string& rel, int w = 8, int h = 6) {
    std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
    const IOResult r = WriteImage(Path(rel), Gradient(w, h));
    EXPECT_TRUE(r.ok) << r.message;
    return Path(rel);
  }
  // A grey JPEG written under any name, as masks are.
  std::string WriteJpegAs(const std::string& rel, int w, int h) {
    const std::string tmp = WritePicture(rel + ".tmp.jpg", w, h);
    std::filesystem::rename(tmp, Path(rel));
    return Path(rel);
  }
};

}  // namespace velmora::test
