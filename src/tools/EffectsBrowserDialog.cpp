/*
 * Builds the modal Effects Browser: a fixed-size grid of sample pictures, captioned by position
 * from EffectsBrowser's cell table, above OK and Close. SetPictures fills the grid and Execute
 * shows it centred on its parent. OK and a double-click close the dialog and start a single-shot
 * timer. On timeout, the timer passes the grid's selection, read at that moment, to
 * EffectsBrowser::HandOver.
 */
#include "tools/EffectsBrowserDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "document/Settings.h"
#include "document/qt/QtBitmap.h"
#include "widgets/Controls.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

EffectsBrowserDialog::EffectsBrowserDialog(const PageContext& context, std::function<void()> showAutoEnhance,
                                           QWidget* parent)
    : QDialog(parent), logic_(context.doc, std::move(showAutoEnhance)) {
  setObjectName(QStringLiteral("WhatDo"));
  setWindowTitle(QStringLiteral("Effects Browser"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Three rows of four with their captions: all twelve tools at once.
  setFixedSize(644, 540);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 8);
  grid_ = new ThumbnailGrid(this);
  grid_->setObjectName(QStringLiteral("MV"));
  grid_->setFixedHeight(483);
  grid_->SetThumbnailSize(140, 130);
  grid_->SetSpacing(15, 6);
  grid_->SetThumbStyle(ThumbnailGrid::Style::Flat);
  grid_->SetBorderColor(Qt::black);
  grid_->SetSelectionFrame(Qt::red, 3);
  grid_->SetScrollBars(ThumbnailGrid::ScrollBars::None);
  grid_->SetCaptionFontSize(10);
  grid_->SetBackgroundColor(ToQColor(context.settings.Background));
  grid_->SetThumbBackground(ToQColor(context.settings.Background));
  v->addWidget(grid_);
  const auto buttons = AddButtonRow(v, {{"OK", "OK"}, {"Close", "Close"}}, this);
  // The hand-over waits for the browser to close and the main window to
  // be active again.
  myProca_ = new QTimer(parent ? parent : this);
  myProca_->setObjectName(QStringLiteral("MyProca"));
  myProca_->setSingleShot(true);
  myProca_->setInterval(100);
  // SelectedIndex is read when the timer fires, not when the button was clicked; -1 takes
  // HandOver's no-cell path.
  connect(myProca_, &QTimer::timeout, this, [this] { logic_.HandOver(grid_->SelectedIndex()); });
  connect(buttons[0], &QPushButton::clicked, this, [this] {
    // The timer starts before accept() ends exec(), so the hand-over runs from the event loop
    // after the browser has closed.
    StartHandOver();
    accept();
  });
  // Close starts no timer, so nothing is handed over.
  connect(buttons[1], &QPushButton::clicked, this, &QDialog::reject);
  connect(grid_, &ThumbnailGrid::DoubleClicked, this, [this](int) {
    // Unlike OK, a double-click with no selection closes the browser without any hand-over.
    if (grid_->SelectedIndex() >= 0) StartHandOver();
    accept();
  });
}

void EffectsBrowserDialog::SetPictures(const std::vector<std::string>& pictures) {
  grid_->BeginUpdate();
  grid_->Clear();
  for (const std::string& p : pictures) grid_->AppendFile(QString::fromStdString(p));
  // Captions go by position, on the cells that exist.
  for (int i = 0; i < EffectsBrowser::kCellCount && i < grid_->Count(); ++i)
    grid_->SetCaption(i, QString::fromLatin1(EffectsBrowser::kCells[i].caption));
  grid_->EndUpdate();
  // The first cell is preselected so OK has a tool to hand over; an empty list leaves the
  // selection at none.
  if (grid_->Count() > 0) grid_->SetSelectedIndex(0);
}

void EffectsBrowserDialog::Execute() {
  CentreOnParent(this);
  exec();
}

void EffectsBrowserDialog::StartHandOver() { myProca_->start(); }

}  // namespace velmora
