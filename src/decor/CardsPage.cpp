/*
 * Builds the Cards page: a panel holding card category tabs filled from the template library, over
 * a fixed-height row with Preview, Apply and Cancel. Preview, and a double-click on any card, pass
 * the selected card's path to the GreetingCards logic; Apply and Cancel call that logic directly.
 * The logic can show the panel again through OnShowCardsPanel. The category pages are built on the
 * first scan that reaches the page, and each scan refills their grids.
 */
#include "decor/CardsPage.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "decor/TemplatePageWidgets.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

CardsPage::CardsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), logic_(context.doc), library_(context.library) {
  setObjectName(QStringLiteral("Cards"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("CardsPanel"));
  outer->addWidget(panel_);
  auto* v = new QVBoxLayout(panel_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  tabs_ = new CardCategoryTabs(panel_);
  v->addWidget(tabs_, 1);
  auto* pane = new QWidget(panel_);
  pane->setObjectName(QStringLiteral("Pane"));
  // The button row has a fixed height so that the tabs take all the remaining space.
  pane->setFixedHeight(49);
  auto* row = new QVBoxLayout(pane);
  row->setContentsMargins(6, 8, 6, 8);
  const auto buttons =
      AddTemplateButtons(row, {{"SeCard", "Preview"}, {"sButton1", "Apply"}, {"sButton2", "Cancel"}}, pane);
  v->addWidget(pane);
  connect(buttons[0], &QPushButton::clicked, this, [this] { logic_.k(SelectedCard()); });
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.sButton11Click(); });
  connect(buttons[2], &QPushButton::clicked, this, [this] { logic_.sButton2Click(); });
  logic_.OnShowCardsPanel = [this] { panel_->setVisible(true); };

  // Without a library the tabs stay empty and nothing is subscribed.
  if (library_) {
    scanned_ = library_->Scanned.Add([this] { BuildCategories(); });
    // A library scanned before the page was made has nothing more to say.
    if (!library_->Categories().empty()) BuildCategories();
  }
}

void CardsPage::BuildCategories() {
  // The pages are made once; a later scan only refills their grids.
  if (!built_) {
    BuildCardCategories(*tabs_, *library_);
    built_ = true;
    // Each grid's double-click is connected only once, because this runs only on the first build;
    // later scans would otherwise add duplicate connections.
    for (int n = 0; n < tabs_->Count(); ++n)
      if (ThumbnailGrid* grid = CategoryGrid(*tabs_, n))
        connect(grid, &ThumbnailGrid::DoubleClicked, this, [this] { logic_.k(SelectedCard()); });
  }
  // Runs on every scan, so new or removed cards show without rebuilding the tabs.
  FillCards(*tabs_, *library_);
}

// The grid of the active tab supplies the path.
std::string CardsPage::SelectedCard() const { return SelectedTemplatePath(CategoryGrid(*tabs_, tabs_->CurrentIndex())); }

}  // namespace velmora
