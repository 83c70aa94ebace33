// The Frame Generator page "FGen": the tiles BFrames, the frame's width,
// "Keep Proportions", "Add Inner Shadow", OK and Cancel.
#pragma once

#include <QWidget>

#include "decor/FrameGenerator.h"
#include "document/Listeners.h"
#include "widgets/PageContext.h"

class QCheckBox;

namespace velmora {

class ThumbnailGrid;

class FrameGeneratorPage : public QWidget {
 public:
  explicit FrameGeneratorPage(const PageContext& context, QWidget* parent = nullptr);
  FrameGenerator& Logic() { return logic_; }
  ThumbnailGrid* Tiles() { return bFrames_; }

 private:
  void FillTiles();
  void Ok();

  PageContext context_;
  FrameGenerator logic_;
  ThumbnailGrid* bFrames_;
  QCheckBox* adShad_;
  Subscription scanned_;
};

}  // namespace velmora
