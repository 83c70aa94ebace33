// The Frame Generator mode: a frame built around the photo from one square
// tile, repeated along the four sides in four orientations with mitred
// corners, at a width given as a percentage of the photo's width. OK starts
// again from the committed photo each time; the frame is kept when the mode
// is left.
#pragma once

#include <string>

#include "decor/Bitmap32.h"
#include "document/Document.h"

namespace velmora {

class Settings;

struct FrameSettings {
  int width = 7;                // FWid, per cent of the photo's width, 1..25
  bool keepProportions = true;  // SaveProp
  bool innerShadow = false;     // AdShad, ignored while keepProportions is on
};

// The numbers of one generation (see FrameSizes).
struct FrameGeometry {
  int W = 0, H = 0;           // left/right and top/bottom margins, output pixels
  int u = 0;                  // output size of one tile side
  int CW = 0, CH = 0;         // the frame canvas, tile scale
  int nx = 0, ny = 0;         // tiles in a horizontal and a vertical strip
  int resultW = 0, resultH = 0;
  int photoX = 0, photoY = 0;  // where the photo sits in the result
};

// The sizes for a PW x PH photo, a tile of side s and width p. False when a
// margin rounds to 0 pixels (nothing could be framed).
bool FrameSizes(int PW, int PH, int s, int p, bool keepProportions, FrameGeometry& g);

// The tile in the orientation of each band: as is (top), mirrored
// (bottom), turned clockwise (right), turned counter-clockwise (left).
Bitmap32 MirroredTile(const Bitmap32& t);
Bitmap32 ClockwiseTile(const Bitmap32& t);
Bitmap32 CounterClockwiseTile(const Bitmap32& t);

// The frame at tile scale: the four bands, each a strip of tiles stretched
// between the corner cells, and the corners mitred along their diagonals.
// The inside is never drawn. False when memory is short.
bool BuildFrameCanvas(const Bitmap32& tile, const FrameGeometry& g, bool keepProportions, Bitmap32& canvas);

// The framed photo. Returns "" or why it could not be made (the tile is
// not square, the frame would be thinner than a pixel, memory).
std::string GenerateFrame(const IEBitmap& photo, const Bitmap32& tile, const FrameSettings& s, IEBitmap& result);

// The whole generation on layer 0 of `canvas`, the tile read from
// `tilePath`: the inner shadow when asked for, then the frame. Returns ""
// or the message for the user; on failure layer 0 is as it was.
std::string RunFrameGenerator(LayerCanvas& canvas, const std::string& tilePath, const FrameSettings& s);

class FrameGenerator {
 public:
  static constexpr const char* kUndoName = "Framing";
  // "Keep Proportions" starts from the settings and is kept there.
  FrameGenerator(Document& doc, Settings& settings);

  FrameSettings settings;
  bool InnerShadowEnabled() const { return !settings.keepProportions; }
  // SavePropClick: "Keep Proportions" ticked or not.
  void SetKeepProportions(bool keep);
  // sButton9Click (OK, and a double-click on a tile): false when nothing
  // was framed (the user was told why).
  bool Ok(const std::string& tilePath);
  void Cancel();  // sButton12Click

 private:
  Document& doc_;
  Settings& conf_;
};

}  // namespace velmora
