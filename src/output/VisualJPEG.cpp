/*
 * Builds the Optimize JPEG window around a JpegOptimizer. Two canvas views show its SR and DS
 * canvases, the sliders and check box make up the JpegSettings, and Preview and Save call
 * TryToSave and Save. Showing the window queues one activation that copies layer 0 with its
 * metadata, and hiding it releases the pictures. The views must be deleted before the optimizer
 * they draw from.
 */
#include "output/VisualJPEG.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "widgets/CanvasWidget.h"
#include "widgets/Controls.h"
#include "document/Document.h"
#include "output/JpegSimpleDialog.h"

namespace velmora {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* text, const char* name, const QRect& geometry) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  return label;
}

QLabel* MakePanel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setIndent(4);
  panel->setGeometry(geometry);
  return panel;
}

QSlider* MakeSlider(QWidget* parent, const char* name, int min, int max, int value, const QRect& geometry) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  s->setValue(value);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(10);
  s->setPageStep(10);
  s->setGeometry(geometry);
  return s;
}

QPushButton* MakeButton(QWidget* parent, const char* text, const char* name, const QRect& geometry) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(geometry);
  return b;
}

// The wait cursor while a compression runs.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

VisualJPEG::VisualJPEG(Document& doc, UserInterface& ui, std::string trialFolder, QWidget* parent)
    : QDialog(parent), doc_(&doc), optimizer_(std::make_unique<JpegOptimizer>(ui, std::move(trialFolder))) {
  setObjectName(QStringLiteral("VisualJPEG"));
  setWindowTitle(QStringLiteral("Optimize JPEG"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  MakeLabel(this, "Source Image", "SourceLabel", QRect(8, 4, 200, 16));
  sr_ = MakeView(optimizer_->SR(), "SR", QRect(8, 22, 401, 281));
  MakeLabel(this, "Compressed JPEG Image", "DestLabel", QRect(416, 4, 240, 16));
  ds_ = MakeView(optimizer_->DS(), "DS", QRect(416, 22, 425, 281));
  source_ = MakePanel(this, "Source", QRect(8, 307, 401, 22));
  dest_ = MakePanel(this, "Dest", QRect(416, 307, 425, 22));

  MakeLabel(this, "Image quality", "CompressLabel", QRect(8, 340, 150, 16));
  // The ranges and starting values match JpegSettings' defaults: quality 80 and smooth 0.
  compress_ = MakeSlider(this, "Compress", 1, 100, 80, QRect(8, 358, 300, 34));
  MakeLabel(this, "Smooth", "SmoothLabel", QRect(328, 340, 150, 16));
  smooth_ = MakeSlider(this, "Smooth", 0, 100, 0, QRect(328, 358, 300, 34));
  optimal_ = new QCheckBox(QStringLiteral("Use optimal algorithm"), this);
  optimal_->setObjectName(QStringLiteral("Optimal"));
  optimal_->setGeometry(8, 404, 300, 22);

  preview_ = MakeButton(this, "Preview", "PreviewButton", QRect(752, 338, 89, 27));
  save_ = MakeButton(this, "Save", "SaveButton", QRect(752, 372, 89, 27));
  close_ = MakeButton(this, "Close", "CloseButton", QRect(752, 406, 89, 27));
  connect(preview_, &QPushButton::clicked, this, &VisualJPEG::PreviewClick);
  connect(save_, &QPushButton::clicked, this, &VisualJPEG::SaveClick);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  // The status line spans the full width along the bottom edge.
  status_ = MakePanel(this, "StatusLine", QRect(0, kClientHeight - 22, kClientWidth, 22));
  status_->setText(QString::fromLatin1(kStatusText));
}

VisualJPEG::~VisualJPEG() {
  // The views detach from the optimizer's canvases, so they go first.
  delete sr_;
  delete ds_;
}

CanvasWidget* VisualJPEG::MakeView(LayerCanvas& canvas, const char* name, const QRect& geometry) {
  auto* view = new CanvasWidget(canvas, this);
  view->setObjectName(QString::fromLatin1(name));
  view->setGeometry(geometry);
  // The wheel scales a view only once it has been clicked.
  view->setFocusPolicy(Qt::ClickFocus);
  // Wheel events arrive at the view's viewport rather than the view itself, so the filter is
  // installed there.
  view->viewport()->installEventFilter(this);
  return view;
}

bool VisualJPEG::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel)
    for (CanvasWidget* view : {sr_, ds_})
      if (view && watched == view->viewport() && !view->hasFocus()) return true;
  return QDialog::eventFilter(watched, event);
}

JpegSettings VisualJPEG::Settings() const {
  JpegSettings s;
  s.quality = compress_->value();
  s.smooth = smooth_->value();
  s.optimal = optimal_->isChecked();
  return s;
}

void VisualJPEG::Execute() { exec(); }

void VisualJPEG::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show or hide from the window system, such as restoring a minimised window, neither
  // re-centres nor recompresses. The matching hide also keeps the pictures.
  if (event->spontaneous()) return;
  CentreOnParent(this);
  // Compressed once the window is on screen, so that it does not wait
  // blank for a large photo.
  if (!activationPending_) {
    activationPending_ = true;
    QTimer::singleShot(0, this, [this] {
      activationPending_ = false;
      // If the window was hidden before the timer ran, the pictures stay released and nothing is
      // compressed.
      if (isVisible()) FormActivate();
    });
  }
}

void VisualJPEG::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Two copies of a large photo are not kept for the rest of the run.
  if (!event->spontaneous()) optimizer_->ReleasePictures();
}

void VisualJPEG::FormActivate() {
  BusyCursor busy;
  // The metadata is the document's own, so the trial and the saved file carry it.
  optimizer_->Activate(doc_->Layer0(), Settings(), doc_->Imaga().IO().Metadata);
  UpdateTexts();
}

void VisualJPEG::PreviewClick() {
  BusyCursor busy;
  optimizer_->TryToSave(Settings());
  // After a failed trial the texts show the previous values, because the optimizer left them
  // unchanged.
  UpdateTexts();
}

void VisualJPEG::SaveClick() {
  optimizer_->Save(Settings());
  // The window closes whether or not a file was written, including when the name dialog was
  // cancelled.
  accept();
}

void VisualJPEG::UpdateTexts() {
  source_->setText(QString::fromStdString(optimizer_->SourceText()));
  dest_->setText(QString::fromStdString(optimizer_->DestText()));
}

}  // namespace velmora
