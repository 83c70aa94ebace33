// The picture frames page (FTemp): the frames of TempFrames in MV1, "Use
// Portrait Frame", and Preview, Apply and Cancel.
#pragma once

#include <QWidget>

#include "decor/LayeredTemplates.h"
#include "document/Listeners.h"
#include "widgets/PageContext.h"

namespace velmora {

class ThumbnailGrid;

class FramesPage : public QWidget {
 public:
  explicit FramesPage(const PageContext& context, QWidget* parent = nullptr);
  PictureFrames& Logic() { return logic_; }

 private:
  PictureFrames logic_;
  ThumbnailGrid* grid_ = nullptr;
  Subscription scanned_;
};

}  // namespace velmora
