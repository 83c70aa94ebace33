// The Captions page "Capt": "Add New Caption", the font, size, style,
// shape, position, colour and soft shadow of the caption, OK and Cancel.
// It puts the text objects on the main window's canvas widget.
#pragma once

#include <QWidget>
#include <memory>

#include "decor/Captions.h"
#include "widgets/PageContext.h"

class QComboBox;
class QPushButton;
class QSpinBox;

namespace velmora {

class CanvasWidget;
class TextObjectsWidget;

class CaptionsPage : public QWidget {
 public:
  explicit CaptionsPage(const PageContext& context, QWidget* parent = nullptr);
  ~CaptionsPage() override;
  Captions& Logic() { return logic_; }
  // Shows the captions on `canvas` (found in the window when not given).
  void AttachCanvas(CanvasWidget& canvas);
  TextObjectsWidget* OnCanvas() const { return onCanvas_.get(); }

 private:
  void Reflect();
  void FillFonts();
  void FindCanvas();

  PageContext context_;
  Captions logic_;
  std::unique_ptr<TextObjectsWidget> onCanvas_;
  QComboBox* fonts_ = nullptr;
  QSpinBox* size_ = nullptr;
  QComboBox* shape_ = nullptr;
  QPushButton* colour_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace velmora
