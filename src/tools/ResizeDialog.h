// The "Resize" dialog (TSiza): width and height fields that follow each
// other while "Keep proportions" is checked, the resampling filter, OK and
// Cancel. Built once and kept, so the check box and the filter keep their
// state for the whole run; the numbers live in ImageMenu.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora {

class ImageMenu;

class ResizeDialog : public QDialog {
 public:
  ResizeDialog(ImageMenu& logic, QWidget* parent);
  // Shows the dialog modally, centred on its window; true after OK.
  bool Execute();
  // Each showing: the fields take the photo's size again.
  void FormActivate();

 private:
  void ShowField(QLineEdit* field, double value);
  void sButton1Click();

  ImageMenu& logic_;
  QLineEdit* dw_;
  QLineEdit* dh_;
  QCheckBox* ratio_;
  QComboBox* resFilter_;
};

}  // namespace velmora
