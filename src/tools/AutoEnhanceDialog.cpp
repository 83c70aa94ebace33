/*
 * Shows a modal dialog with a grid of enhancement thumbnails over an OK/Cancel row that can be
 * swapped for a "Please wait..." label. Once the dialog is on screen, FormActivate has ImageMenu
 * fill the grid one thumbnail at a time. OK or a double-click hands the selected index to
 * ImageMenu::EnhanceOK and accepts. The work runs on the GUI thread, and Pump lets painting and
 * input through in between. The building_ flag keeps events let in this way from restarting the
 * build or applying an enhancement part-way through it.
 */
#include "tools/AutoEnhanceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "document/Document.h"
#include "document/qt/QtBitmap.h"
#include "tools/ImageMenu.h"
#include "widgets/Controls.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

namespace {
// These fix the grid's size: three 200-pixel columns with four 8-pixel gaps come to 632 pixels,
// plus two frame widths.
constexpr int kThumb = 200;
constexpr int kSpacing = 8;
}  // namespace

AutoEnhanceDialog::AutoEnhanceDialog(ImageMenu& logic, Document& doc, QWidget* parent)
    : QDialog(parent), logic_(logic), doc_(doc) {
  setObjectName(QStringLiteral("TENH"));
  setWindowTitle(QStringLiteral("Auto Enhance"));
  auto* v = new QVBoxLayout(this);
  v->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog border

  mv1_ = new ThumbnailGrid(this);
  mv1_->setObjectName(QStringLiteral("MV1"));
  mv1_->SetThumbnailSize(kThumb, kThumb);
  mv1_->SetSpacing(kSpacing, kSpacing);
  mv1_->SetThumbStyle(ThumbnailGrid::Style::Flat);
  mv1_->SetBorderColor(Qt::black);
  mv1_->SetSelectionFrame(Qt::red, 3);
  mv1_->SetCaptionFontSize(9);
  mv1_->SetScrollBars(ThumbnailGrid::ScrollBars::None);
  // Three columns of two rows: the six thumbnails and their labels at once.
  mv1_->setFixedSize(3 * kThumb + 4 * kSpacing + 2 * mv1_->frameWidth(), 2 * (kThumb + 22) + 3 * kSpacing + 2 * mv1_->frameWidth());
  v->addWidget(mv1_);
  // Pump lets double-clicks through while thumbnails are still being added, so building_ blocks
  // them; a click on empty space leaves the index at -1 and does nothing.
  connect(mv1_, &ThumbnailGrid::DoubleClicked, this, [this](int) {
    if (!building_ && mv1_->SelectedIndex() >= 0) sButton1Click();
  });

  bottom_ = new QStackedWidget(this);
  auto* row = new QWidget(bottom_);
  auto* rowLayout = new QVBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  auto buttons = AddButtonRow(rowLayout, {{"sButton1", "OK"}, {"sButton2", "Cancel"}}, row);
  ok_ = buttons[0];
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, [this] { sButton1Click(); });
  connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
  waita_ = new QLabel(QStringLiteral("Proccessing... Please wait..."), bottom_);
  waita_->setObjectName(QStringLiteral("Waita"));
  waita_->setAlignment(Qt::AlignCenter);
  QFont f = waita_->font();
  f.setBold(true);
  waita_->setFont(f);
  waita_->setFrameShape(QFrame::StyledPanel);
  waita_->setVisible(false);
  bottom_->addWidget(row);
  bottom_->addWidget(waita_);
  // Pinned to the button row's height, so swapping in the wait label cannot change the height of
  // the fixed-size dialog.
  bottom_->setFixedHeight(row->sizeHint().height());
  v->addWidget(bottom_);
}

// Runs pending events in the middle of long work on this thread, so repaints show; clicks and
// timers can also arrive here.
void AutoEnhanceDialog::Pump() { doc_.UI().ProcessPendingEvents(); }

void AutoEnhanceDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Made once the dialog is on screen, so "Please wait..." and every new
  // thumbnail are seen while the work goes on.
  QTimer::singleShot(0, this, [this] {
    // The zero-delay timer may fire after the dialog has already been hidden.
    if (isVisible()) FormActivate();
  });
}

bool AutoEnhanceDialog::Execute() {
  // The size must be final before centring, or the dialog would be centred on its old size.
  adjustSize();
  CentreOnParent(this);
  return exec() == QDialog::Accepted;
}

void AutoEnhanceDialog::FormActivate() {
  // Guards against re-entry through the Pump calls below.
  if (building_) return;
  building_ = true;
  ok_->setEnabled(false);
  const QColor ground = ToQColor(doc_.Imaga().Background());
  mv1_->SetBackgroundColor(ground);
  mv1_->SetThumbBackground(ground);
  setWindowTitle(QStringLiteral("Please wait..."));
  Pump();
  mv1_->Clear();
  // Each callback gets the enhancement number k, which picks the caption, and is pumped so every
  // thumbnail is painted as soon as it is made.
  logic_.MakeThumbnails([this](int k, IEBitmap&& thumb) {
    const int i = mv1_->AppendPicture(thumb);
    mv1_->SetCaption(i, QString::fromLatin1(kEnhanceLabels[k]));
    mv1_->SetSelectedIndex(i);
    Pump();
  });
  // The last one, "Complex enhancement", stays selected.
  setWindowTitle(QStringLiteral("Auto Enhance"));
  ok_->setEnabled(true);
  building_ = false;
  Pump();
}

void AutoEnhanceDialog::sButton1Click() {
  // Covers the buttons so OK or Cancel cannot be pressed again, and pumps so the label is painted
  // before EnhanceOK blocks.
  bottom_->setCurrentWidget(waita_);
  waita_->setVisible(true);
  Pump();
  logic_.EnhanceOK(mv1_->SelectedIndex());
  waita_->setVisible(false);
  // Page 0 is the button row, ready for the next showing.
  bottom_->setCurrentIndex(0);
  accept();
}

}  // namespace velmora
