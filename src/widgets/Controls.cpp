/*
 * Builds small shared Qt controls that keep no state between them. CentreOnParent moves a dialog
 * over its parent's window or a screen. LabeledSlider stacks an optional caption, a named slider
 * and optional end captions in a vertical layout. AddButtonRow appends a right-aligned row of
 * named buttons to a layout the caller owns. PictureView keeps the QImage that ToQImage makes from
 * a bitmap, and paints it centred over a background fill, shrinking it only when it is larger than
 * the view.
 */
#include "widgets/Controls.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include "document/qt/QtBitmap.h"

namespace velmora {

void CentreOnParent(QWidget* dialog) {
  // The parent's top-level window is used, so a dialog parented to an inner widget still centres
  // on the whole window.
  const QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  QRect area;
  // A hidden parent is passed over in favour of the dialog's screen, or else the primary screen;
  // with neither, the dialog stays where it is.
  if (parent && parent->isVisible())
    area = parent->frameGeometry();
  else if (const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  else
    return;
  // Uses the dialog's current size, so the size must be set before this call. A 400x300 dialog
  // over an area centred at (960, 540) moves to (761, 391), because QRect's centre of
  // (0,0)-(399,299) is (199, 149).
  QRect r(QPoint(0, 0), dialog->size());
  r.moveCenter(area.center());
  dialog->move(r.topLeft());
}

LabeledSlider::LabeledSlider(const QString& name, const QString& caption, int min, int max, int value,
                             QWidget* parent, const QString& leftEnd, const QString& rightEnd)
    : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 2, 0, 2);
  v->setSpacing(1);
  if (!caption.isEmpty()) v->addWidget(new QLabel(caption, this));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(name);
  slider_->setRange(min, max);
  slider_->setValue(value);
  // Page step is a twentieth of the range and the tick interval a tenth, both at least 1. For
  // example, 0..100 gives 5 and 10, while 0..5 gives 1 and 1 because integer division yields 0.
  slider_->setPageStep(std::max(1, (max - min) / 20));
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(std::max(1, (max - min) / 10));
  v->addWidget(slider_);
  // Both end labels are added even when one is empty, so the stretch between them keeps the other
  // at its end.
  if (!leftEnd.isEmpty() || !rightEnd.isEmpty()) {
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel(leftEnd, this));
    ends->addStretch(1);
    ends->addWidget(new QLabel(rightEnd, this));
    v->addLayout(ends);
  }
}

int LabeledSlider::Value() const { return slider_->value(); }

std::vector<QPushButton*> AddButtonRow(QBoxLayout* layout, std::initializer_list<ButtonSpec> buttons,
                                       QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  std::vector<QPushButton*> out;
  for (const ButtonSpec& b : buttons) {
    // The caption is decoded as UTF-8 and the name as Latin-1. Buttons are owned by `parent`, and
    // the leading stretch pushes them to the right.
    auto* button = new QPushButton(QString::fromUtf8(b.caption), parent);
    button->setObjectName(QString::fromLatin1(b.name));
    row->addWidget(button);
    out.push_back(button);
  }
  layout->addLayout(row);
  return out;
}

// paintEvent fills the whole rectangle, so Qt need not erase the widget before painting.
PictureView::PictureView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void PictureView::SetPicture(const IEBitmap& picture) {
  image_ = ToQImage(picture);
  update();
}

void PictureView::SetBackground(const QColor& c) {
  background_ = c;
  update();
}

void PictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  if (image_.isNull()) return;
  QSize s = image_.size();
  // Only shrinks. An 800x600 image in a 400x400 view becomes 400x300 at y = 50, while a 200x100
  // image stays 200x100 and is centred.
  if (s.width() > width() || s.height() > height()) s.scale(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image_);
}

}  // namespace velmora
