// The "Auto Enhance" dialog (TENH): six thumbnails of the photo, each with
// one automatic enhancement, made again every time the dialog shows; OK (or
// a double-click) applies the selected one to the photo. Built once and
// kept.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace velmora {

class Document;
class ImageMenu;
class ThumbnailGrid;

class AutoEnhanceDialog : public QDialog {
 public:
  AutoEnhanceDialog(ImageMenu& logic, Document& doc, QWidget* parent);
  // Shows the dialog modally, centred on its window; the thumbnails are
  // made once it is on screen. True after OK.
  bool Execute();
  // Each showing: the grid's colours and its six thumbnails.
  void FormActivate();
  void sButton1Click();
  ThumbnailGrid* Grid() const { return mv1_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Pump();

  ImageMenu& logic_;
  Document& doc_;
  ThumbnailGrid* mv1_;
  QStackedWidget* bottom_;  // the buttons, or Waita over them
  QLabel* waita_;
  QPushButton* ok_;
  bool building_ = false;
};

}  // namespace velmora
