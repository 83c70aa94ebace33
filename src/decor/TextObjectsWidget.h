// The text objects on screen: draws them over the canvas widget with a
// dashed box and grips round the selected ones, and in their interaction
// mode lets the mouse select, move and size them; a double-click opens a
// borderless editor over the object (one line, or a multi-line editor for
// a text box) whose text goes back into the object when editing ends.
#pragma once

#include <QObject>
#include <QPointer>

#include "decor/TextObjects.h"
#include "widgets/CanvasWidget.h"

class QLineEdit;
class QPlainTextEdit;

namespace velmora {

class TextObjectsWidget : public QObject, public CanvasOverlay {
 public:
  TextObjectsWidget(TextObjects& objects, CanvasWidget& canvas);
  ~TextObjectsWidget() override;

  // The editor open over the object being edited, or nullptr.
  QWidget* Editor() const { return editor_; }
  // The object's box on screen (viewport pixels).
  QRect ScreenBox(const TextObject& o) const;

  void PaintOverlay(QPainter& painter) override;
  bool OverlayPress(QMouseEvent* event) override;
  bool OverlayMove(QMouseEvent* event) override;
  bool OverlayRelease(QMouseEvent* event) override;
  bool OverlayDoubleClick(QMouseEvent* event) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenEditor(int index);
  void CloseEditor(bool keep);
  void PlaceEditor();
  bool Active() const { return objects_.Interactive() && objects_.Count() > 0; }

  TextObjects& objects_;
  QPointer<CanvasWidget> canvas_;
  QPointer<QWidget> editor_;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* block_ = nullptr;
  bool closing_ = false;

  int drag_ = -1;  // the object dragged
  int grip_ = -1;  // the grip dragged, -1 to move
  QPointF press_;  // image point of the press
  int origLeft_ = 0, origTop_ = 0, origRight_ = 0, origBottom_ = 0;
};

}  // namespace velmora
