// The Clip Art page "Clips": the clips MVC, "Layer Transparency", Add,
// Apply and Cancel.
#pragma once

#include <QWidget>

#include "decor/ClipArt.h"
#include "document/Listeners.h"
#include "widgets/PageContext.h"

namespace velmora {

class ThumbnailGrid;

class ClipArtPage : public QWidget {
 public:
  explicit ClipArtPage(const PageContext& context, QWidget* parent = nullptr);
  ClipArt& Logic() { return logic_; }
  ThumbnailGrid* Grid() { return mvc_; }

 private:
  void Add();

  PageContext context_;
  ClipArt logic_;
  ThumbnailGrid* mvc_;
  Subscription scanned_;
};

}  // namespace velmora
