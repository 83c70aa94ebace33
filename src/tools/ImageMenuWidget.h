// The "Image" menu of the main window: its items, enabled each time it
// opens, and the two dialogs it keeps for the whole run.
#pragma once

#include <QMenu>
#include <QPointer>
#include <memory>

#include "tools/ImageMenu.h"
#include "widgets/PageContext.h"

class QMenuBar;

namespace velmora {

class AutoEnhanceDialog;
class ResizeDialog;

class ImageMenuWidget : public QMenu {
 public:
  // Builds the menu and adds it to `bar`.
  ImageMenuWidget(const PageContext& context, QMenuBar* bar);
  ~ImageMenuWidget() override;
  ImageMenu& Logic() { return *logic_; }
  ResizeDialog* Resize() const;
  AutoEnhanceDialog* Enhance() const;

  // N5Click: every item follows whether there is a photo to work on.
  void EnableItems();

 private:
  std::unique_ptr<ImageMenu> logic_;
  // Owned here: they belong to the window for placement only.
  QPointer<ResizeDialog> resize_;
  QPointer<AutoEnhanceDialog> enhance_;
};

}  // namespace velmora
