/*
 * Builds the fixed-size quality dialog: a spin box held to SaveCommands' quality range and a
 * default Save button that accepts. Ask loads a value, runs the dialog modally and reads it back.
 * Because reject is turned into accept, every way out returns the shown value.
 */
#include "output/JpegSimpleDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "output/SaveAs.h"
#include "widgets/Controls.h"

namespace velmora {

JpegSimple::JpegSimple(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("JpegSimple"));
  setWindowTitle(QStringLiteral("JPEG Compression"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  auto* label = new QLabel(QStringLiteral("Image Quality"), this);
  label->setObjectName(QStringLiteral("QualityLabel"));
  label->setGeometry(16, 16, 90, 21);

  quality_ = new QSpinBox(this);
  quality_->setObjectName(QStringLiteral("QualityEdit"));
  quality_->setRange(SaveCommands::kMinQuality, SaveCommands::kMaxQuality);
  quality_->setValue(SaveCommands::kDefaultQuality);
  quality_->setGeometry(108, 14, 64, 24);
  label->setBuddy(quality_);

  save_ = new QPushButton(QStringLiteral("Save"), this);
  save_->setObjectName(QStringLiteral("SaveButton"));
  save_->setDefault(true);
  save_->setGeometry(56, 62, 76, 27);
  connect(save_, &QPushButton::clicked, this, &QDialog::accept);
}

int JpegSimple::Value() const {
  // This commits text still being edited, so a number typed just before closing is the one
  // returned rather than the previous value.
  quality_->interpretText();
  return quality_->value();
}

int JpegSimple::Ask(int quality) {
  quality_->setValue(quality);  // the spin box keeps it within its range
  exec();
  return Value();
}

void JpegSimple::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnParent(this);
  quality_->setFocus();
  // With the text selected, typing replaces the old value at once.
  quality_->selectAll();
}

void JpegSimple::reject() { accept(); }

}  // namespace velmora
