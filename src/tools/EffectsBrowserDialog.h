// TWhatDo, "Effects Browser": the sample pictures of the Func folder with
// their tools' captions; OK or a double-click hands the chosen tool over
// once the browser has closed and the main window is active again.
#pragma once

#include <QDialog>
#include <QTimer>

#include "tools/EffectsBrowser.h"
#include "widgets/PageContext.h"

namespace velmora {

class ThumbnailGrid;

class EffectsBrowserDialog : public QDialog {
 public:
  // The pictures are `pictures` (the Func folder's), in order.
  EffectsBrowserDialog(const PageContext& context, std::function<void()> showAutoEnhance, QWidget* parent);
  void SetPictures(const std::vector<std::string>& pictures);
  // Shows the browser modally; the selection stays where it was left.
  void Execute();
  ThumbnailGrid* Grid() { return grid_; }
  QTimer* HandOverTimer() { return myProca_; }

 private:
  void StartHandOver();

  EffectsBrowser logic_;
  ThumbnailGrid* grid_;
  QTimer* myProca_;
};

}  // namespace velmora
