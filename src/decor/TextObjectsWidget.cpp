/*
 * Draws the text objects as an overlay on the canvas and lets the mouse select, move, resize and
 * edit them. Each paint maps image coordinates to the viewport. A shadowed object is first
 * rendered into an offscreen image so the shadow can be added. A press records the dragged object,
 * its grip and its original bounds, and every move recomputes the box from that record. A
 * double-click opens a line or block editor over the object, and CloseEditor hands the text back
 * through EndEditing. The TextObjects callbacks hooked in the constructor capture this widget, so
 * the destructor clears them.
 */
#include "decor/TextObjectsWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// OverlayMove compares the index returned by CanvasWidget::GripAt with these values, so their
// order must match the order GripAt uses.
enum Grip { kTopLeft, kTop, kTopRight, kRight, kBottomRight, kBottom, kBottomLeft, kLeft };

// The red channel sits in the low byte: 0x0000FF gives QColor(255, 0, 0).
QColor ToColor(Color c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

TextObjectsWidget::TextObjectsWidget(TextObjects& objects, CanvasWidget& canvas)
    : objects_(objects), canvas_(&canvas) {
  // canvas_ is a QPointer, so a canvas that has been destroyed is skipped by the repaint callback.
  canvas.SetOverlay(this);
  objects_.OnChanged = [this] {
    if (canvas_) canvas_->viewport()->update();
  };
  objects_.OnEndEditingRequest = [this] { CloseEditor(true); };
}

TextObjectsWidget::~TextObjectsWidget() {
  // Both callbacks capture this; clearing them keeps later calls from reaching a destroyed widget.
  objects_.OnChanged = nullptr;
  objects_.OnEndEditingRequest = nullptr;
  // The overlay is removed only if it is still this one, so an overlay set later stays in place.
  if (canvas_ && canvas_->Overlay() == this) canvas_->SetOverlay(nullptr);
}

QRect TextObjectsWidget::ScreenBox(const TextObject& o) const {
  // toAlignedRect rounds outward, so the box covers every pixel the object touches.
  return canvas_->ImageToViewport().mapRect(QRectF(o.left, o.top, o.Width(), o.Height())).toAlignedRect();
}

void TextObjectsWidget::PaintOverlay(QPainter& p) {
  if (!canvas_) return;
  const QTransform toScreen = canvas_->ImageToViewport();
  const double zoom = canvas_->Canvas().Zoom() / 100;
  const QRect view = canvas_->viewport()->rect();
  for (int i = 0; i < objects_.Count(); ++i) {
    if (i == objects_.Editing()) continue;  // the editor shows it
    const TextObject& o = objects_.Object(i);
    // A shadowed object is drawn into a picture of its visible part, which
    // gets the shadow at the screen's scale.
    const QRect piece = o.shadow.enabled ? toScreen.mapRect(QRectF(ObjectInkRect(o))).toAlignedRect() & view : QRect();
    // An empty piece means either no shadow or a shadowed object outside the view; both fall
    // through to direct painting.
    if (!piece.isEmpty()) {
      QImage image(piece.size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        // The scope ends this painter before the image is read by drawImage.
        QPainter ip(&image);
        // The translation is set first and toScreen is combined after it, so each point is mapped
        // to the screen and then shifted to be relative to the piece.
        ip.translate(-piece.topLeft());
        ip.setTransform(toScreen, true);
        PaintTextObject(ip, o, 1);
      }
      p.drawImage(piece.topLeft(), WithSoftShadow(image, o.shadow, zoom));
      continue;
    }
    p.save();
    p.setTransform(toScreen, true);
    PaintTextObject(p, o, 1);
    p.restore();
  }
  // Selection boxes and grips are drawn only in interaction mode.
  if (!objects_.Interactive()) return;
  for (int i : objects_.Selected()) {
    const QRect box = ScreenBox(objects_.Object(i));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // A solid white line under a black dashed line keeps the box visible on both light and dark
    // pixels.
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(box);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(box);
    p.restore();
    CanvasWidget::DrawGrips(p, box);
  }
  // The editor follows the object through zoom and scrolling.
  if (editor_) PlaceEditor();
}

bool TextObjectsWidget::OverlayPress(QMouseEvent* event) {
  if (!Active() || !canvas_) return false;
  // Any press commits an open editor first.
  if (editor_) CloseEditor(true);
  const QPointF image = canvas_->ImagePoint(event->position());
  drag_ = -1;
  grip_ = -1;
  const int last = objects_.LastSelected();
  // Grips are tested only on the last selected object, and before hit testing, so a grip lying
  // over another object still resizes.
  if (last >= 0) grip_ = CanvasWidget::GripAt(ScreenBox(objects_.Object(last)), event->position().toPoint());
  if (grip_ >= 0) {
    drag_ = last;
  } else {
    drag_ = objects_.ObjectAt(image);
    if (drag_ < 0) {
      // A press on empty space clears the selection and returns false, leaving the event to the
      // canvas.
      objects_.UnselectAll();
      return false;
    }
    // A press on an object that is already selected keeps the rest of the selection.
    if (!objects_.IsSelected(drag_)) objects_.Select(drag_);
  }
  const TextObject& o = objects_.Object(drag_);
  // Moves are computed from these bounds and never accumulated, so rounding error cannot build up.
  origLeft_ = o.left, origTop_ = o.top, origRight_ = o.right, origBottom_ = o.bottom;
  press_ = image;
  return true;
}

bool TextObjectsWidget::OverlayMove(QMouseEvent* event) {
  if (!Active() || !canvas_) return false;
  const QPointF image = canvas_->ImagePoint(event->position());
  // With no drag in progress the move only sets the hover cursor.
  if (drag_ < 0 || drag_ >= objects_.Count()) {
    const int last = objects_.LastSelected();
    const bool onGrip = last >= 0 && CanvasWidget::GripAt(ScreenBox(objects_.Object(last)), event->position().toPoint()) >= 0;
    if (onGrip || objects_.ObjectAt(image) >= 0) {
      canvas_->viewport()->setCursor(onGrip ? Qt::CrossCursor : Qt::SizeAllCursor);
      return true;
    }
    return false;
  }
  // A drag of 2.6 image pixels becomes a shift of 3.
  const int dx = static_cast<int>(std::nearbyint(image.x() - press_.x()));
  const int dy = static_cast<int>(std::nearbyint(image.y() - press_.y()));
  TextObject& o = objects_.Object(drag_);
  if (grip_ < 0) {
    o.left = origLeft_ + dx, o.right = origRight_ + dx;
    o.top = origTop_ + dy, o.bottom = origBottom_ + dy;
  } else {
    // The grip's edges follow the pointer; a box never turns inside out.
    if (grip_ == kTopLeft || grip_ == kLeft || grip_ == kBottomLeft) o.left = std::min(origLeft_ + dx, origRight_ - 1);
    if (grip_ == kTopRight || grip_ == kRight || grip_ == kBottomRight)
      o.right = std::max(origRight_ + dx, origLeft_ + 1);
    if (grip_ == kTopLeft || grip_ == kTop || grip_ == kTopRight) o.top = std::min(origTop_ + dy, origBottom_ - 1);
    if (grip_ == kBottomLeft || grip_ == kBottom || grip_ == kBottomRight)
      o.bottom = std::max(origBottom_ + dy, origTop_ + 1);
  }
  objects_.Changed();
  return true;
}

bool TextObjectsWidget::OverlayRelease(QMouseEvent* event) {
  if (drag_ < 0) return false;
  // The final step is applied at the release point.
  OverlayMove(event);
  drag_ = -1;
  grip_ = -1;
  return true;
}

bool TextObjectsWidget::OverlayDoubleClick(QMouseEvent* event) {
  if (!Active() || !canvas_) return false;
  const int i = objects_.ObjectAt(canvas_->ImagePoint(event->position()));
  if (i < 0) return false;
  objects_.Select(i);
  OpenEditor(i);
  return true;
}

void TextObjectsWidget::OpenEditor(int index) {
  if (editor_) CloseEditor(true);
  const TextObject& o = objects_.Object(index);
  const QString text = QString::fromUtf8(o.text.data(), static_cast<qsizetype>(o.text.size()));
  QWidget* parent = canvas_->viewport();
  if (o.kind == TextKind::SingleLine) {
    line_ = new QLineEdit(text, parent);
    line_->setFrame(false);
    // 0 maps to left, 1 maps to right, and any other value to centre.
    line_->setAlignment(o.alignment == 0 ? Qt::AlignLeft : o.alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter);
    editor_ = line_;
    connect(line_, &QLineEdit::returnPressed, this, [this] { CloseEditor(true); });
  } else {
    block_ = new QPlainTextEdit(parent);
    block_->setPlainText(text);
    block_->setFrameShape(QFrame::NoFrame);
    block_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    block_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_ = block_;
  }
  editor_->setObjectName(QStringLiteral("CaptionEditor"));
  QPalette pal = editor_->palette();
  pal.setColor(QPalette::Base, QColor(255, 255, 255, 200));
  pal.setColor(QPalette::Text, ToColor(o.colour));
  editor_->setPalette(pal);
  editor_->installEventFilter(this);
  // BeginEditing comes before PlaceEditor, which reads Editing(); it also makes the paint loop
  // skip this object.
  objects_.BeginEditing(index);
  PlaceEditor();
  editor_->show();
  editor_->setFocus(Qt::MouseFocusReason);
  if (line_) line_->selectAll();
  if (block_) block_->selectAll();
}

void TextObjectsWidget::PlaceEditor() {
  const int i = objects_.Editing();
  if (!editor_ || i < 0 || i >= objects_.Count() || !canvas_) return;
  const TextObject& o = objects_.Object(i);
  QFont f = ObjectFont(o, canvas_->Canvas().Zoom() / 100);
  // Text on a curve gets a font size held between 8 and the box height.
  if (!o.curve.empty()) f.setPixelSize(std::max(8, std::min(f.pixelSize(), ScreenBox(o).height())));
  if (editor_->font() != f) editor_->setFont(f);
  QRect r = ScreenBox(o);
  // A line edit is made at least one font line plus 4 pixels tall.
  if (line_) r.setHeight(std::max(r.height(), QFontMetrics(f).height() + 4));
  // Font and geometry are set only when they differ, since this runs on every paint.
  if (editor_->geometry() != r) editor_->setGeometry(r);
}

void TextObjectsWidget::CloseEditor(bool keep) {
  // closing_ prevents a nested call from running while the editor is being closed.
  if (!editor_ || closing_) return;
  closing_ = true;
  const QString text = line_ ? line_->text() : block_->toPlainText();
  QWidget* e = editor_;
  // The pointers are cleared before anything else runs, so any call that re-enters sees no editor.
  editor_ = nullptr;
  line_ = nullptr;
  block_ = nullptr;
  // The filter is removed before hide, so the FocusOut caused by hiding does not close the editor
  // a second time.
  e->removeEventFilter(this);
  e->hide();
  // deleteLater is used because this can run inside the editor's own returnPressed handler.
  e->deleteLater();
  if (keep) {
    objects_.EndEditing(text.toStdString());
  } else {
    const int i = objects_.Editing();
    // Escape writes back the object's stored text, discarding the edits.
    objects_.EndEditing(i >= 0 && i < objects_.Count() ? objects_.Object(i).text : std::string());
  }
  if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
  closing_ = false;
}

bool TextObjectsWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape) {
        CloseEditor(false);
        return true;
      }
      // In a text box Return starts a new line; Ctrl+Return ends editing.
      if (block_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & Qt::ControlModifier)) {
        CloseEditor(true);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // A pop-up of the editor itself (its context menu) keeps it open.
      if (!QApplication::activePopupWidget()) CloseEditor(true);
    }
  }
  // FocusOut and any other keys are not consumed and pass on to the editor.
  return QObject::eventFilter(watched, event);
}

}  // namespace velmora
