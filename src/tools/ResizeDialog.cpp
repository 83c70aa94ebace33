#include "tools/ResizeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "tools/ImageMenu.h"
#include "widgets/Controls.h"

namespace velmora {

namespace {

// What a whole-number field holds: nothing typed yet counts as 0.
double FieldValue(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? v : 0.0;
}

}  // namespace

ResizeDialog::ResizeDialog(ImageMenu& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName(QStringLiteral("TSiza"));
  setWindowTitle(QStringLiteral("Resize"));
  auto* v = new QVBoxLayout(this);
  v->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  // Whole numbers of any sign and size: the fields set no limit, OK judges.
  auto* whole = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), this);
  auto field = [&](const char* name, const char* caption, int row) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(whole);
    e->setMinimumWidth(120);
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    label->setBuddy(e);
    grid->addWidget(label, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  dw_ = field("DW", "Width", 0);
  dh_ = field("DH", "Height", 1);
  ratio_ = new QCheckBox(QStringLiteral("Keep proportions"), this);
  ratio_->setObjectName(QStringLiteral("Ratio"));
  ratio_->setChecked(logic_.KeepProportions());
  grid->addWidget(ratio_, 2, 1);
  resFilter_ = new QComboBox(this);
  resFilter_->setObjectName(QStringLiteral("ResFilter"));
  for (const ResizeFilterItem& f : kResizeFilters) resFilter_->addItem(QString::fromLatin1(f.caption));
  resFilter_->setCurrentIndex(logic_.FilterIndex());
  auto* resLabel = new QLabel(QStringLiteral("Resampling"), this);
  resLabel->setBuddy(resFilter_);
  grid->addWidget(resLabel, 3, 0);
  grid->addWidget(resFilter_, 3, 1);
  v->addLayout(grid);
  v->addSpacing(6);

  auto buttons = AddButtonRow(v, {{"sButton1", "OK"}, {"sButton2", "Cancel"}}, this);
  buttons[0]->setDefault(true);
  connect(buttons[0], &QPushButton::clicked, this, [this] { sButton1Click(); });
  connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);

  // textEdited comes from the user only: writing the other field never
  // starts its own handler, so the two fields never chase each other.
  connect(dw_, &QLineEdit::textEdited, this, [this](const QString& t) {
    logic_.DWChange(FieldValue(t));
    ShowField(dh_, logic_.DH());
  });
  connect(dh_, &QLineEdit::textEdited, this, [this](const QString& t) {
    logic_.DHChange(FieldValue(t));
    ShowField(dw_, logic_.DW());
  });
  connect(ratio_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetKeepProportions(on); });
  connect(resFilter_, &QComboBox::currentIndexChanged, this, [this](int i) { logic_.SetFilterIndex(i); });
}

void ResizeDialog::ShowField(QLineEdit* field, double value) {
  // The field shows the whole number; the logic keeps the exact value.
  field->setText(QString::number(RoundEven(value)));
}

void ResizeDialog::FormActivate() {
  logic_.ResizeFormActivate();
  ShowField(dw_, logic_.DW());
  ShowField(dh_, logic_.DH());
  dw_->setFocus();
  dw_->selectAll();
}

bool ResizeDialog::Execute() {
  FormActivate();
  adjustSize();
  CentreOnParent(this);
  return exec() == QDialog::Accepted;
}

void ResizeDialog::sButton1Click() {
  // A refused size leaves the dialog open, so the user can correct it.
  if (logic_.ResizeOK()) accept();
}

}  // namespace velmora
