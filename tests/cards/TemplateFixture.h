// A document with a scripted user, and templates with their masks written
// by the test into its scratch folder.
#pragma once

#include <filesystem>
#include <string>

#include "decor/TemplateStack.h"
#include "document/DocumentFixture.h"

namespace velmora::test {

// A rectangle of template pixels, right and bottom excluded.
struct Window {
  int x1, y1, x2, y2;
  bool Holds(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

class TemplateTest : public DocumentTest {
 protected:
  // A template of one colour, written as PPM (exact), and its grey mask,
  // a JPEG written under `maskPath` whatever its name: white, with the
  // window black.
  std::string WriteTemplate(const std::string& rel, int w, int h, IETriple colour, Window window,
                            const std::string& maskRel) {
    std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
    std::filesystem::create_directories(std::filesystem::path(Path(maskRel)).parent_path());
    EXPECT_TRUE(WriteImage(Path(rel), Solid(w, h, colour)).ok);
    WriteMask(maskRel, w, h, window);
    return Path(rel);
  }
  void WriteMask(const std::string& rel, int w, int h, Window window) {
    IEBitmap mask = Solid(w, h, RGB(255, 255, 255));
    for (int y = window.y1; y < window.y2; ++y)
      for (int x = window.x1; x < window.x2; ++x) mask.Pixel24(x, y) = RGB(0, 0, 0);
    const std::string tmp = Path(rel + ".tmp.jpg");
    SaveParams p;
    p.jpegQuality = 95;
    EXPECT_TRUE(WriteImage(tmp, mask, p).ok);
    std::filesystem::rename(tmp, Path(rel));
  }
  // A card or frame N with its mask N.jpeg beside it.
  std::string WriteCard(const std::string& name, int w, int h, IETriple colour, Window window) {
    return WriteTemplate(name, w, h, colour, window, name + ".jpeg");
  }
  // A collage Custom/N.ext, its mask Custom/InMask/N.ext and, unless empty,
  // its settings Custom/N.INI.
  std::string WriteCollage(const std::string& stem, int w, int h, IETriple colour, Window window,
                           const std::string& ini, const std::string& ext = ".ppm") {
    const std::string path = WriteTemplate("Custom/" + stem + ext, w, h, colour, window,
                                           "Custom/InMask/" + stem + ext);
    if (!ini.empty()) WriteText("Custom/" + stem + ".INI", ini);
    return path;
  }

  void MakeDir(const std::string& rel) { std::filesystem::create_directories(Path(rel)); }
  const IELayer& Layer(int i) { return *doc_->Imaga().Layer(i); }
  PhotoPlace PlaceOf(int i) {
    const IELayer& l = Layer(i);
    return {l.LayerX, l.LayerY, l.DrawWidth(), l.DrawHeight()};
  }
};

}  // namespace velmora::test
