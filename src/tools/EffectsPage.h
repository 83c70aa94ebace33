// The Effects page: the five pages of Effecty (Sepia, Colorize, Wave,
// Watercolor, Reduce Colors) over "Preview", "Cancel" and "Apply". Every
// control forwards to EffectsTab and shows its state again when it changes.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "tools/Effects.h"
#include "widgets/PageContext.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace velmora {

class EffectsPage : public QWidget {
 public:
  explicit EffectsPage(const PageContext& context, QWidget* parent = nullptr);
  EffectsTab& Logic() { return *logic_; }

 private:
  void AddSliders(QWidget* page, EffectsTab::Page which);
  QCheckBox* AddCheckBox(QWidget* page, const char* name, const char* caption);
  void Show();

  std::unique_ptr<EffectsTab> logic_;
  QTabWidget* effecty_;
  QButtonGroup* pageButtons_;  // chooses Effecty's page
  std::array<QSlider*, EffectsTab::kSliderCount> sliders_{};
  std::array<QRadioButton*, 3> stamps_{};
  QCheckBox* carap_;
  QCheckBox* borderFader_;
  QCheckBox* toner_;
  QPushButton* tonColor_;
};

}  // namespace velmora
