// The Masks page: the masks MVM, the style MaskProc, OK and Cancel.
#pragma once

#include <QWidget>

#include "decor/Masks.h"
#include "document/Listeners.h"
#include "widgets/PageContext.h"

namespace velmora {

class ThumbnailGrid;

class MasksPage : public QWidget {
 public:
  explicit MasksPage(const PageContext& context, QWidget* parent = nullptr);
  Masks& Logic() { return logic_; }
  ThumbnailGrid* Grid() { return mvm_; }

 private:
  void Ok();

  PageContext context_;
  Masks logic_;
  ThumbnailGrid* mvm_;
  Subscription scanned_;
};

}  // namespace velmora
