/*
 * Gives each side-panel template grid its size, spacing and colours, fills grids from the template
 * library, and provides the card category page control. A Look table drives ApplyGridLook.
 * FillGrid clears a grid, refills it and selects the first item, and FillCards and
 * FillTemplateGrids call it once per grid. CardCategoryTabs keeps a QStackedWidget and an
 * exclusive QButtonGroup in step: each tab's button id equals its page's index in the stack, and a
 * private FlowLayout wraps the tabs into rows. BuildCardCategories must run before FillCards,
 * which finds each page's grid by its object name.
 */
#include "decor/DecorWidgets.h"

#include <QButtonGroup>
#include <QLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/ThumbnailGrid.h"

namespace velmora {

namespace {

// One grid's settings: thumbnail width and height, horizontal and vertical spacing, thumbnail
// style, selection frame width, and whether the background follows the canvas colour.
struct Look {
  int w, h, hSpacing, vSpacing;
  ThumbnailGrid::Style style;
  int selectionWidth;
  bool canvasColour;
};

Look LookOf(GridLook look) {
  using S = ThumbnailGrid::Style;
  switch (look) {
    case GridLook::CardCategory: return {130, 125, 4, 4, S::Raised, 2, false};
    case GridLook::FrameTiles: return {50, 52, 6, 6, S::Flat, 3, false};
    case GridLook::Frames: return {130, 110, 15, 6, S::Raised, 3, true};
    case GridLook::Collages: return {130, 120, 15, 6, S::Flat, 3, true};
    case GridLook::Masks: return {90, 90, 7, 9, S::Raised, 3, true};
    case GridLook::Clips: return {90, 90, 7, 9, S::Flat, 3, true};
    case GridLook::Textures: return {70, 70, 6, 6, S::Flat, 3, true};
  }
  // Reached only for a value outside the enum's listed cases.
  return {90, 80, 6, 6, S::Flat, 3, false};
}

// Lays its items out left to right and wraps them into rows: the tab bar
// of CardCategoryTabs.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  // The layout owns its items and deletes each one it takes out. Because takeAt erases the entry,
  // takeAt(0) keeps returning the next item until none are left.
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { items_.push_back(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[i] : nullptr; }
  QLayoutItem* takeAt(int i) override {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem* item = items_[i];
    items_.erase(items_.begin() + i);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  // Height depends on width because the tabs wrap. heightForWidth runs Arrange without moving any
  // item.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
  }
  QSize sizeHint() const override { return minimumSize(); }
  // The largest single item in each direction, so the bar can shrink down to one item per row.
  QSize minimumSize() const override {
    QSize s;
    for (QLayoutItem* item : items_) s = s.expandedTo(item->minimumSize());
    return s;
  }
  int Rows(int width) const {
    int rows = 0;
    Arrange(QRect(0, 0, width, 0), false, &rows);
    return rows;
  }

 private:
  // Returns the height used.
  int Arrange(const QRect& rect, bool apply, int* rowsOut = nullptr) const {
    // rows starts at 1 whenever there is any item, because the first item always opens a row.
    int x = rect.x(), y = rect.y(), rowHeight = 0, rows = items_.empty() ? 0 : 1;
    for (QLayoutItem* item : items_) {
      const QSize hint = item->sizeHint();
      // Wraps only when the item is not the first in its row and would pass the right edge. For
      // example, with width 100 and three items 40 wide, x goes 0, 40, then 80 + 40 > 100, so the
      // third item opens row 2. An item wider than the rect still sits alone on its own row.
      if (x > rect.x() && x + hint.width() > rect.right() + 1) {
        x = rect.x();
        y += rowHeight;
        rowHeight = 0;
        ++rows;
      }
      if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
      x += hint.width();
      rowHeight = std::max(rowHeight, hint.height());
    }
    if (rowsOut) *rowsOut = rows;
    // The height is measured from the rect's top, so a nonzero origin does not change it. It is 0
    // when there are no items.
    return y + rowHeight - rect.y();
  }

  std::vector<QLayoutItem*> items_;
};

}  // namespace

void ApplyGridLook(ThumbnailGrid& grid, GridLook look, const QColor& canvasBackground) {
  const Look l = LookOf(look);
  grid.SetThumbnailSize(l.w, l.h);
  grid.SetSpacing(l.hSpacing, l.vSpacing);
  grid.SetThumbStyle(l.style);
  grid.SetSelectionFrame(Qt::red, l.selectionWidth);
  grid.SetBorderColor(Qt::black);
  grid.SetScrollBars(ThumbnailGrid::ScrollBars::Vertical);
  // The grid and its thumbnails share one background: the canvas colour for looks marked
  // canvasColour, otherwise white.
  const QColor background = l.canvasColour ? canvasBackground : QColor(Qt::white);
  grid.SetBackgroundColor(background);
  grid.SetThumbBackground(background);
}

void FillGrid(ThumbnailGrid& grid, const std::vector<std::string>& paths) {
  grid.Clear();
  grid.BeginUpdate();
  for (const std::string& path : paths) grid.AppendFile(QString::fromStdString(path));
  grid.EndUpdate();
  grid.SetSelectedIndex(0);  // out of range on an empty grid: nothing selected
}

std::string SelectedTemplate(const ThumbnailGrid& grid) {
  return grid.ItemPath(grid.SelectedIndex()).toStdString();
}

// ---------------------------------------------------------------------------
// CardCategoryTabs

CardCategoryTabs::CardCategoryTabs(QWidget* parent)
    : QWidget(parent), bar_(new QWidget(this)), buttons_(new QButtonGroup(this)), stack_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("TabCards"));
  // The layout is parented to bar_, which owns it. TabRows relies on bar_'s layout being this
  // FlowLayout.
  new FlowLayout(bar_);
  buttons_->setExclusive(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(stack_, 1);
  // A tab click reaches SetCurrentIndex with the button's id, which AddPage makes equal to the
  // page's stack index.
  connect(buttons_, &QButtonGroup::idClicked, this, &CardCategoryTabs::SetCurrentIndex);
}

int CardCategoryTabs::AddPage(const QString& caption, QWidget* page) {
  const int index = stack_->addWidget(page);
  auto* tab = new QToolButton(bar_);
  tab->setText(caption);
  tab->setCheckable(true);
  tab->setAutoRaise(false);
  tab->setFocusPolicy(Qt::TabFocus);
  bar_->layout()->addWidget(tab);
  buttons_->addButton(tab, index);
  // The stack makes its first page current, so the first tab starts checked to match.
  if (index == 0) tab->setChecked(true);
  return index;
}

int CardCategoryTabs::Count() const { return stack_->count(); }

QString CardCategoryTabs::TabText(int index) const {
  const auto* b = buttons_->button(index);
  return b ? b->text() : QString();
}

QWidget* CardCategoryTabs::Page(int index) const { return stack_->widget(index); }

int CardCategoryTabs::CurrentIndex() const { return stack_->currentIndex(); }

void CardCategoryTabs::SetCurrentIndex(int index) {
  if (index < 0 || index >= Count()) return;
  // The button is checked even when the page is already current, so a call from code keeps the
  // tabs in step. An out-of-range index does nothing, and CurrentChanged fires only on a real
  // change.
  if (auto* b = buttons_->button(index)) b->setChecked(true);
  if (index == stack_->currentIndex()) return;
  stack_->setCurrentIndex(index);
  emit CurrentChanged(index);
}

// Counts rows at the bar's present width, using the same wrapping that the layout applies.
int CardCategoryTabs::TabRows() const { return static_cast<const FlowLayout*>(bar_->layout())->Rows(bar_->width()); }

// ---------------------------------------------------------------------------

ThumbnailGrid* CategoryGrid(const CardCategoryTabs& tabs, int n) {
  // findChild searches all descendants of tabs, so the grid is found inside its page widget.
  return tabs.findChild<ThumbnailGrid*>(QStringLiteral("Im") + QString::number(n));
}

void BuildCardCategories(CardCategoryTabs& tabs, const TemplateLibrary& library) {
  const auto& categories = library.Categories();
  for (std::size_t n = 0; n < categories.size(); ++n) {
    // Created without a parent; AddPage hands the page to the stack.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new ThumbnailGrid(page);
    grid->setObjectName(QStringLiteral("Im") + QString::number(n));
    ApplyGridLook(*grid, GridLook::CardCategory);
    layout->addWidget(grid);
    // Pages are added in the library's category order, so page n and grid "Im" + n both match
    // category n.
    tabs.AddPage(QString::fromStdString(categories[n]), page);
  }
}

void FillCards(CardCategoryTabs& tabs, const TemplateLibrary& library) {
  // Grid n is filled from category n, relying on BuildCardCategories having added the pages in the
  // library's order; a page without its grid is skipped. When several captions match the default
  // category, the last match stays current.
  for (int n = 0; n < tabs.Count(); ++n)
    if (ThumbnailGrid* grid = CategoryGrid(tabs, n)) FillGrid(*grid, library.CategoryTemplates(n));
  // The caption, not the library's index, decides: the pages are what the
  // user sees.
  for (int n = 0; n < tabs.Count(); ++n)
    if (tabs.TabText(n) == QString::fromUtf8(kDefaultCardCategory)) tabs.SetCurrentIndex(n);
}

void FillTemplateGrids(const TemplateGrids& grids, const TemplateLibrary& library) {
  // Pairs each grid with the library folder it shows.
  const std::pair<ThumbnailGrid*, TemplateFolder> order[] = {
      {grids.frameTiles, TemplateFolder::SFrames}, {grids.frames, TemplateFolder::TempFrames},
      {grids.collages, TemplateFolder::Custom},    {grids.masks, TemplateFolder::Masks},
      {grids.clips, TemplateFolder::Decor},
  };
  // Null members are skipped, so a caller may fill only some of the grids.
  for (const auto& [grid, folder] : order)
    if (grid) FillGrid(*grid, library.Templates(folder));
}

}  // namespace velmora
