/*
 * Builds the Effects side panel as a view over an EffectsTab. It has five pages of sliders, radio
 * buttons and check boxes, chosen by a grid of toggle buttons instead of tab headers, and Preview,
 * Cancel and Apply below. Each control's signal calls a setter on EffectsTab. EffectsTab's
 * OnChanged calls Show, which copies the whole state back into the widgets with their signals
 * blocked, so a refresh never loops back into the setters.
 */
#include "tools/EffectsPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/Controls.h"

namespace velmora {

EffectsPage::EffectsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), logic_(std::make_unique<EffectsTab>(context.doc, context.exeFolder)) {
  setObjectName(QStringLiteral("EffectsTab"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);

  // The five captions do not fit side by side in the panel as tabs, under
  // any skin: the page control's own tabs are hidden and two rows of
  // buttons choose its page instead.
  effecty_ = new QTabWidget(this);
  effecty_->setObjectName(QStringLiteral("Effecty"));
  effecty_->setDocumentMode(true);
  effecty_->tabBar()->hide();
  auto* chooser = new QGridLayout;
  chooser->setSpacing(2);
  pageButtons_ = new QButtonGroup(this);
  // Pages are indexed by EffectsTab::Page, so pages[kSepia] and the others line up with
  // kPageCaptions.
  std::array<QWidget*, EffectsTab::kPageCount> pages{};
  for (int p = 0; p < EffectsTab::kPageCount; ++p) {
    pages[p] = new QWidget(effecty_);
    new QVBoxLayout(pages[p]);
  }

  // Sepia: the saturation, the stamp choice, scratches and dark borders.
  QWidget* sepia = pages[EffectsTab::kSepia];
  // AddSliders fills the sliders_ slots whose kSliders entry names this page; the connections and
  // Show later use every slot by slider index.
  AddSliders(sepia, EffectsTab::kSepia);
  auto* stampBox = new QGroupBox(QStringLiteral("Stamp Effect"), sepia);
  auto* sv = new QVBoxLayout(stampBox);
  auto* stampGroup = new QButtonGroup(this);
  constexpr const char* kStampNames[3] = {"sRadioButton1", "Litos", "OldNews"};
  for (int i = 0; i < 3; ++i) {
    stamps_[i] = new QRadioButton(QString::fromLatin1(EffectsTab::kStampCaptions[i]), stampBox);
    stamps_[i]->setObjectName(QString::fromLatin1(kStampNames[i]));
    // The button id is the stamp index, which the idClicked handler casts straight to
    // SepiaSettings::Stamp, so this order must match that enum.
    stampGroup->addButton(stamps_[i], i);
    sv->addWidget(stamps_[i]);
  }
  sepia->layout()->addWidget(stampBox);
  carap_ = AddCheckBox(sepia, "Carap", "Scratch Effect");
  borderFader_ = AddCheckBox(sepia, "BorderFader", "Dark Borders");

  AddSliders(pages[EffectsTab::kColorize], EffectsTab::kColorize);
  AddSliders(pages[EffectsTab::kWave], EffectsTab::kWave);

  QWidget* watercolor = pages[EffectsTab::kWatercolor];
  AddSliders(watercolor, EffectsTab::kWatercolor);
  auto* note = new QLabel(QStringLiteral("Note that this filter is worked slow with big images."), watercolor);
  note->setWordWrap(true);
  watercolor->layout()->addWidget(note);

  QWidget* reduce = pages[EffectsTab::kReduceColors];
  AddSliders(reduce, EffectsTab::kReduceColors);
  tonColor_ = new QPushButton(QStringLiteral("Choose Color"), reduce);
  tonColor_->setObjectName(QStringLiteral("TonColor"));
  reduce->layout()->addWidget(tonColor_);
  toner_ = AddCheckBox(reduce, "Toner", "Use Single Tint");

  for (int p = 0; p < EffectsTab::kPageCount; ++p) {
    // A stretch is added last, after all the page's controls, so they stay packed at the top.
    static_cast<QVBoxLayout*>(pages[p]->layout())->addStretch(1);
    const QString caption = QString::fromLatin1(EffectsTab::kPageCaptions[p]);
    effecty_->addTab(pages[p], caption);
    auto* button = new QToolButton(this);
    button->setText(caption);
    button->setCheckable(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pageButtons_->addButton(button, p);
    // Three on the first row, two on the second, in a grid of six columns.
    if (p < 3)
      chooser->addWidget(button, 0, 2 * p, 1, 2);
    else
      chooser->addWidget(button, 1, 3 * (p - 3), 1, 3);
  }
  v->addLayout(chooser);
  v->addWidget(effecty_, 1);

  const auto buttons =
      AddButtonRow(v, {{"sButton6", "Preview"}, {"sButton7", "Cancel"}, {"sButton8", "Apply"}}, this);

  EffectsTab& t = *logic_;
  for (int s = 0; s < EffectsTab::kSliderCount; ++s) {
    const auto slider = static_cast<EffectsTab::Slider>(s);
    // The slider index is cast back to EffectsTab::Slider, so sliders_ and kSliders share one
    // order.
    connect(sliders_[s], &QSlider::valueChanged, this, [&t, slider](int value) { t.SetPosition(slider, value); });
  }
  connect(stampGroup, &QButtonGroup::idClicked, this,
          [&t](int id) { t.SetStamp(static_cast<SepiaSettings::Stamp>(id)); });
  connect(carap_, &QCheckBox::toggled, this, [&t](bool on) { t.SetScratch(on); });
  connect(borderFader_, &QCheckBox::toggled, this, [&t](bool on) { t.SetDarkBorders(on); });
  connect(toner_, &QCheckBox::toggled, this, [&t](bool on) { t.SetToner(on); });
  connect(tonColor_, &QPushButton::clicked, this, [&t] { t.ChooseTonColor(); });
  connect(effecty_, &QTabWidget::currentChanged, this, [&t](int page) { t.EffectyChange(page); });
  // A chooser button only switches the tab; the currentChanged connection above then tells
  // EffectsTab about the new page.
  connect(pageButtons_, &QButtonGroup::idClicked, effecty_, &QTabWidget::setCurrentIndex);
  connect(buttons[0], &QPushButton::clicked, this, [&t] { t.sButton6Click(); });
  connect(buttons[1], &QPushButton::clicked, this, [&t] { t.sButton7Click(); });
  connect(buttons[2], &QPushButton::clicked, this, [&t] { t.sButton8Click(); });
  // Every state change reported by EffectsTab refreshes all the controls.
  t.OnChanged = [this] { Show(); };
  // The first Show makes the widgets display EffectsTab's starting state instead of the sliders'
  // initial values.
  Show();
}

void EffectsPage::AddSliders(QWidget* page, EffectsTab::Page which) {
  for (int s = 0; s < EffectsTab::kSliderCount; ++s) {
    const auto& info = EffectsTab::kSliders[s];
    if (info.page != which) continue;
    auto* ls = new LabeledSlider(QString::fromLatin1(info.name), QString::fromLatin1(info.caption), info.min,
                                 info.max, info.initial, page);
    sliders_[s] = ls->Slider();
    page->layout()->addWidget(ls);
  }
}

QCheckBox* EffectsPage::AddCheckBox(QWidget* page, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), page);
  box->setObjectName(QString::fromLatin1(name));
  page->layout()->addWidget(box);
  return box;
}

void EffectsPage::Show() {
  const EffectsTab& t = *logic_;
  for (int s = 0; s < EffectsTab::kSliderCount; ++s) {
    // The blocker stops valueChanged from calling SetPosition again while the value is only being
    // displayed.
    const QSignalBlocker block(sliders_[s]);
    sliders_[s]->setValue(t.Position(static_cast<EffectsTab::Slider>(s)));
  }
  // No blocker is needed here: idClicked fires on clicks only, not on setChecked.
  stamps_[t.StampChoice()]->setChecked(true);
  for (auto [box, on] : {std::pair{carap_, t.Scratch()}, {borderFader_, t.DarkBorders()}, {toner_, t.Toner()}}) {
    const QSignalBlocker block(box);
    box->setChecked(on);
  }
  // The group is exclusive by default, so checking this button unchecks the previous one.
  pageButtons_->button(t.PageIndex())->setChecked(true);
  // The blocked setCurrentIndex keeps EffectyChange from being called for a page EffectsTab
  // already reports.
  if (effecty_->currentIndex() != t.PageIndex()) {
    const QSignalBlocker block(effecty_);
    effecty_->setCurrentIndex(t.PageIndex());
  }
  // The chosen tint as a swatch on the button.
  const IETriple c = ColorToTriple(t.TonColor());
  QPixmap swatch(16, 16);
  swatch.fill(QColor(c.r, c.g, c.b));
  tonColor_->setIcon(QIcon(swatch));
}

}  // namespace velmora
