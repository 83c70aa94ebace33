// The Edit page: the preview PrevCB over the five pages of EditPanel, with
// "Apply" and "Reset". Every control forwards to EditTab and shows its
// state again when it changes.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "tools/EditTab.h"
#include "widgets/PageContext.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QTabWidget;

namespace velmora {

class PictureView;

class EditPage : public QWidget {
 public:
  explicit EditPage(const PageContext& context, QWidget* parent = nullptr);
  EditTab& Logic() { return *logic_; }

 private:
  QWidget* SliderPage(std::initializer_list<EditTab::Slider> sliders);
  void Show();

  std::unique_ptr<EditTab> logic_;
  PictureView* prevCB_;
  QTabWidget* editPanel_;
  std::array<QSlider*, EditTab::kSliderCount> sliders_{};
  QLineEdit* angle_;
  QComboBox* props_;
  QCheckBox* asPort_;
};

}  // namespace velmora
