// The Collage page: the backgrounds of Custom in MV, and Preview, Apply
// and Cancel.
#pragma once

#include <QWidget>

#include "decor/LayeredTemplates.h"
#include "document/Listeners.h"
#include "widgets/PageContext.h"

namespace velmora {

class ThumbnailGrid;

class CollagePage : public QWidget {
 public:
  explicit CollagePage(const PageContext& context, QWidget* parent = nullptr);
  Collages& Logic() { return logic_; }

 private:
  Collages logic_;
  ThumbnailGrid* grid_ = nullptr;
  Subscription scanned_;
};

}  // namespace velmora
