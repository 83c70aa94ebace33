/*
 * Builds the Edit page's widgets and wires each of them to an EditTab, which owns all the state
 * and the preview. Control signals go one way into EditTab's handlers. EditTab's OnChanged calls
 * Show, which copies the positions, angle text, page and preview back into the widgets. Show
 * blocks signals or compares values first, so writing state back never re-enters a handler. The
 * Rotate page is an ordinary slider page with extra rows inserted into its layout.
 */
#include "tools/EditPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "widgets/Controls.h"

namespace velmora {

namespace {

// Labels of one slider: a caption above it, or texts at its two ends.
struct SliderCaptions {
  const char* caption;
  const char* leftEnd;
  const char* rightEnd;
};
// Indexed by EditTab::Slider, so the order must follow that enum; the Balance sliders are labelled
// only by the colours at their ends.
constexpr SliderCaptions kCaptions[EditTab::kSliderCount] = {
    {"Brightness", "", ""}, {"Contrast", "", ""},       {"Saturation", "", ""},
    {"Hue", "", ""},        {"Lightness", "", ""},      {"", "Cyan", "Red"},
    {"", "Magenta", "Green"}, {"", "Yellow", "Blue"}, {"Angle", "", ""}};

}  // namespace

EditPage::EditPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), logic_(std::make_unique<EditTab>(context.doc)) {
  setObjectName(QStringLiteral("EditTab"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);

  prevCB_ = new PictureView(this);
  prevCB_->setObjectName(QStringLiteral("PrevCB"));
  prevCB_->setFixedSize(313, 201);
  v->addWidget(prevCB_, 0, Qt::AlignHCenter);

  // Tabs are added in EditTab::Page order, because the tab index is passed straight to
  // EditPanelChange and compared with PageIndex in Show.
  editPanel_ = new QTabWidget(this);
  editPanel_->setObjectName(QStringLiteral("EditPanel"));
  editPanel_->setUsesScrollButtons(false);
  editPanel_->setDocumentMode(true);
  editPanel_->addTab(SliderPage({EditTab::EBrid, EditTab::ECont, EditTab::ESat}), "Brightness");
  editPanel_->addTab(SliderPage({EditTab::EHue, EditTab::ELight}), "Tint");
  editPanel_->addTab(SliderPage({EditTab::ERed, EditTab::EGreen, EditTab::EBlue}), "Balance");

  QWidget* rotate = SliderPage({EditTab::ALV});
  // SliderPage always gives its page a QVBoxLayout. With the slider at 0 and the stretch at 1,
  // inserting at 1 and then at 2 puts the angle row and the turn buttons under the slider and
  // above the stretch.
  auto* rv = static_cast<QVBoxLayout*>(rotate->layout());
  auto* angleRow = new QHBoxLayout;
  angle_ = new QLineEdit(QStringLiteral("0"), rotate);
  angle_->setObjectName(QStringLiteral("Angle"));
  angle_->setMaximumWidth(70);
  angleRow->addWidget(new QLabel(QStringLiteral("Degrees"), rotate));
  angleRow->addWidget(angle_);
  angleRow->addStretch(1);
  rv->insertLayout(1, angleRow);
  auto* turns = new QHBoxLayout;
  auto* left = new QPushButton(QStringLiteral(" 90 left  "), rotate);
  left->setObjectName(QStringLiteral("sBitBtn1"));
  auto* right = new QPushButton(QStringLiteral("90 right"), rotate);
  right->setObjectName(QStringLiteral("sBitBtn2"));
  turns->addWidget(left);
  turns->addWidget(right);
  rv->insertLayout(2, turns);
  editPanel_->addTab(rotate, "Rotate");

  auto* crop = new QWidget(editPanel_);
  auto* cv = new QVBoxLayout(crop);
  cv->addWidget(new QLabel(QStringLiteral("Aspect Ratio"), crop));
  props_ = new QComboBox(crop);
  props_->setObjectName(QStringLiteral("Props"));
  // Item indexes match kAspects, which PropsChange receives.
  for (const auto& a : EditTab::kAspects) props_->addItem(QString::fromLatin1(a.caption));
  // No item is shown, matching EditTab's -1, so no ratio is forced until one is picked.
  props_->setCurrentIndex(-1);
  cv->addWidget(props_);
  asPort_ = new QCheckBox(QStringLiteral("Portrait proportions"), crop);
  asPort_->setObjectName(QStringLiteral("AsPort"));
  cv->addWidget(asPort_);
  auto* hint = new QLabel(QStringLiteral("Drag the rectangle or its corners on the photo, then press Apply."), crop);
  hint->setWordWrap(true);
  cv->addWidget(hint);
  cv->addStretch(1);
  editPanel_->addTab(crop, "Crop");
  v->addWidget(editPanel_, 1);

  const auto buttons = AddButtonRow(v, {{"sButton3", "Apply"}, {"sButton4", "Reset"}}, this);

  EditTab& t = *logic_;
  // The sliders_ entries were filled in by the SliderPage calls above, which between them create
  // all nine sliders.
  for (int s = 0; s < EditTab::kSliderCount; ++s) {
    const auto slider = static_cast<EditTab::Slider>(s);
    connect(sliders_[s], &QSlider::valueChanged, this, [&t, slider](int value) { t.SetPosition(slider, value); });
  }
  // textEdited fires only on typing, not on Show's setText, so the text written back is not parsed
  // again.
  connect(angle_, &QLineEdit::textEdited, this, [&t](const QString& text) { t.AngleChange(text.toStdString()); });
  connect(left, &QPushButton::clicked, this, [&t] { t.Rotate90Left(); });
  connect(right, &QPushButton::clicked, this, [&t] { t.Rotate90Right(); });
  connect(editPanel_, &QTabWidget::currentChanged, this, [&t](int page) { t.EditPanelChange(page); });
  connect(props_, &QComboBox::activated, this, [this, &t](int index) {
    t.PropsChange(index);
    props_->setFocus();
  });
  connect(asPort_, &QCheckBox::clicked, this, [&t](bool checked) { t.AsPortClick(checked); });
  connect(buttons[0], &QPushButton::clicked, this, [&t] { t.Apply(); });
  connect(buttons[1], &QPushButton::clicked, this, [&t] { t.Reset(); });
  // Set only once every widget exists, because Show reads all of them; the Show call below then
  // loads the initial state.
  t.OnChanged = [this] { Show(); };
  Show();
}

// The page is parented here for now, and addTab reparents it. Each slider starts at 0 and its
// pointer is kept by slider number.
QWidget* EditPage::SliderPage(std::initializer_list<EditTab::Slider> sliders) {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  for (EditTab::Slider s : sliders) {
    const auto& info = EditTab::kSliders[s];
    const auto& c = kCaptions[s];
    auto* ls = new LabeledSlider(QString::fromLatin1(info.name), QString::fromLatin1(c.caption), info.min, info.max, 0,
                                 page, QString::fromLatin1(c.leftEnd), QString::fromLatin1(c.rightEnd));
    sliders_[s] = ls->Slider();
    v->addWidget(ls);
  }
  v->addStretch(1);
  return page;
}

void EditPage::Show() {
  const EditTab& t = *logic_;
  for (int s = 0; s < EditTab::kSliderCount; ++s) {
    // Without the blocker, setValue would call SetPosition, and each slider change would run the
    // preview again.
    const QSignalBlocker block(sliders_[s]);
    sliders_[s]->setValue(t.Position(static_cast<EditTab::Slider>(s)));
  }
  const QString angle = QString::fromStdString(t.AngleText());
  // Replacing the text only when it differs leaves the user's typing and cursor alone while the
  // text already matches.
  if (angle_->text() != angle) angle_->setText(angle);
  if (editPanel_->currentIndex() != t.PageIndex()) {
    // Blocked so that EditPanelChange does not run again and reset the crop rectangle.
    const QSignalBlocker block(editPanel_);
    editPanel_->setCurrentIndex(t.PageIndex());
  }
  prevCB_->SetPicture(t.Preview());
}

}  // namespace velmora
