/*
 * Builds the Masks page: a thumbnail grid of the library's Masks folder, a style box whose index
 * becomes Masks::style, and OK and Cancel buttons. OK and a double-click on a mask both go through
 * Ok, which hands the selected mask's path to the Masks logic.
 */
#include "decor/MasksPage.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "decor/DecorWidgets.h"
#include "decor/TemplateLibrary.h"
#include "document/Settings.h"
#include "document/qt/QtBitmap.h"
#include "widgets/Controls.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

MasksPage::MasksPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), logic_(context.doc) {
  setObjectName(QStringLiteral("Masks"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  mvm_ = new ThumbnailGrid(this);
  mvm_->setObjectName(QStringLiteral("MVM"));
  ApplyGridLook(*mvm_, GridLook::Masks, ToQColor(context.settings.Background));
  mvm_->setMinimumHeight(310);
  v->addWidget(mvm_, 1);
  v->addWidget(new QLabel(QStringLiteral("Effects"), this));
  auto* style = new QComboBox(this);
  style->setObjectName(QStringLiteral("MaskProc"));
  for (const char* c : MaskStyle::kCaptions) style->addItem(QString::fromLatin1(c));
  v->addWidget(style);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  v->addWidget(line);
  const auto buttons = AddButtonRow(v, {{"sButton15", "OK"}, {"sButton18", "Cancel"}}, this);
  for (QPushButton* b : buttons) b->setMinimumSize(97, 33);

  // A combo box reports -1 when it has no current item; the clamp keeps the style a valid caption
  // index.
  connect(style, &QComboBox::currentIndexChanged, this, [this](int i) { logic_.style = std::max(i, 0); });
  connect(buttons[0], &QPushButton::clicked, this, [this] { Ok(); });
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.Cancel(); });
  connect(mvm_, &ThumbnailGrid::DoubleClicked, this, [this](int) { Ok(); });
  // The grid is refilled after every library scan, and fill() also runs now, for a library scanned
  // before this page was made.
  if (context_.library) {
    auto fill = [this] { FillGrid(*mvm_, context_.library->Templates(TemplateFolder::Masks)); };
    scanned_ = context_.library->Scanned.Add(fill);
    fill();
  }
}

void MasksPage::Ok() {
  // With nothing selected the first mask is taken, as a user would expect.
  if (mvm_->SelectedIndex() < 0 && mvm_->Count() > 0) mvm_->SetSelectedIndex(0);
  const int i = mvm_->SelectedIndex();
  // An empty grid passes an empty path, which RunMask refuses with a request to choose a mask.
  logic_.Ok(i >= 0 ? mvm_->ItemPath(i).toStdString() : std::string());
}

}  // namespace velmora
