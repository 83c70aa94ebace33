// The "Open Photo" page: the three link commands and the grid of recent
// photos, refilled each time the mode is entered.
#pragma once

#include <QWidget>

#include "widgets/PageContext.h"

namespace velmora {

class ThumbnailGrid;

class OpenPage : public QWidget {
 public:
  explicit OpenPage(const PageContext& context, QWidget* parent = nullptr);
  ThumbnailGrid* RecentPhoto() { return recentPhoto_; }
  void FillRecent();

 private:
  void OpenRecent();

  PageContext context_;
  ThumbnailGrid* recentPhoto_;
};

}  // namespace velmora
