// Small controls the side-panel pages and the dialogs share: a slider with
// its caption, a row of push buttons, a plain picture view, and centring a
// dialog on the main window.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <vector>

#include "imaging/IEBitmap.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace velmora {

// Puts a dialog of fixed size at the centre of its parent window (of the
// screen when it has none).
void CentreOnParent(QWidget* dialog);

// A horizontal track bar under its caption, with optional captions at its
// two ends ("Cyan" ... "Red"). The slider itself carries `name`, so tests
// and handlers find it by the control's name.
class LabeledSlider : public QWidget {
 public:
  LabeledSlider(const QString& name, const QString& caption, int min, int max, int value, QWidget* parent = nullptr,
                const QString& leftEnd = {}, const QString& rightEnd = {});
  QSlider* Slider() const { return slider_; }
  int Value() const;

 private:
  QSlider* slider_;
};

// Push buttons side by side, right-aligned, added to `layout`; each button
// carries its name. Returns them in the order given.
struct ButtonSpec {
  const char* name;
  const char* caption;
};
std::vector<QPushButton*> AddButtonRow(QBoxLayout* layout, std::initializer_list<ButtonSpec> buttons,
                                       QWidget* parent);

// A plain picture view: a picture fitted into the view and centred, on a
// background colour, never enlarged beyond its own size.
class PictureView : public QWidget {
 public:
  explicit PictureView(QWidget* parent = nullptr);
  void SetPicture(const IEBitmap& picture);
  void SetBackground(const QColor& c);
  const QImage& Shown() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage image_;
  QColor background_ = Qt::white;
};

}  // namespace velmora
