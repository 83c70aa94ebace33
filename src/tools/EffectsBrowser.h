// The effects browser's logic: twelve sample pictures, one per tool, and
// what picking one does (a mode for the side panel, or the Auto Enhance
// dialog).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/Document.h"

namespace velmora {

struct EffectsBrowserCell {
  const char* caption;
  int mode;  // the mode set after OK; kAutoEnhance opens that dialog instead
};

class EffectsBrowser {
 public:
  static constexpr int kAutoEnhance = -1;
  static constexpr int kCellCount = 12;
  // By cell: the caption under the picture, whatever the file is called.
  static constexpr EffectsBrowserCell kCells[kCellCount] = {
      {"Edit", mdEdit},
      {"Auto Enhance", kAutoEnhance},
      {"Filters", mdFilters},
      {"Picture Frames", mdPictureFrames},
      {"Frame Generator", mdFrameGenerator},
      {"Greeting Cards", mdGreetingCards},
      {"Borders", mdBorders},
      {"Collages", mdCollages},
      {"Masks", mdMasks},
      {"Accent", mdAccent},
      {"Clip Art", mdClipArt},
      {"Captions", mdCaptions},
  };

  // `showAutoEnhance` shows the Auto Enhance dialog modally.
  EffectsBrowser(Document& doc, std::function<void()> showAutoEnhance)
      : doc_(doc), showAutoEnhance_(std::move(showAutoEnhance)) {}

  // The hand-over after the browser closed with cell `cell` selected (-1:
  // none): the cell's mode is set and the mode handler runs, or the Auto
  // Enhance dialog opens and the mode stays; with no cell selected the
  // present mode is applied again. A cell beyond the table does the same.
  void HandOver(int cell);

 private:
  Document& doc_;
  std::function<void()> showAutoEnhance_;
};

}  // namespace velmora
