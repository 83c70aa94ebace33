// The template grids of the side panel: each grid's look, filling a grid
// from the library's listing, and the card category pages ("TabCards"),
// whose tabs wrap into several rows when they do not fit in one.
#pragma once

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

#include "decor/TemplateLibrary.h"

class QButtonGroup;
class QStackedWidget;

namespace velmora {

class ThumbnailGrid;

// The look of each template grid.
enum class GridLook {
  CardCategory,  // a card category's page: 130 x 125, raised, white
  FrameTiles,    // BFrames: 50 x 52, flat, white
  Frames,        // MV1: 130 x 110, raised, canvas colour
  Collages,      // MV: 130 x 120, flat, canvas colour
  Masks,         // MVM: 90 x 90, raised, canvas colour
  Clips,         // MVC: 90 x 90, flat, canvas colour
  Textures,      // the texture dialog's grid: 70 x 70, flat, canvas colour
};

// Sets sizes, spacing, style, selection frame, border, scroll bar and
// colours; `canvasBackground` is used by the grids that take the canvas's
// colour.
void ApplyGridLook(ThumbnailGrid& grid, GridLook look, const QColor& canvasBackground = Qt::white);

// Clears the grid and appends the files with painting suspended, so the
// grid is drawn once; then selects item 0 (nothing when empty).
void FillGrid(ThumbnailGrid& grid, const std::vector<std::string>& paths);

// The full path of the grid's selected template; empty when nothing is
// selected (an empty folder). What the decoration modes read.
std::string SelectedTemplate(const ThumbnailGrid& grid);

// A page control whose tabs wrap into as many rows as they need.
class CardCategoryTabs : public QWidget {
  Q_OBJECT

 public:
  explicit CardCategoryTabs(QWidget* parent = nullptr);

  // Appends a page (the widget is reparented); returns its index.
  int AddPage(const QString& caption, QWidget* page);
  int Count() const;
  QString TabText(int index) const;
  QWidget* Page(int index) const;
  int CurrentIndex() const;
  void SetCurrentIndex(int index);
  // The rows the tabs take at the current width.
  int TabRows() const;

 signals:
  void CurrentChanged(int index);

 private:
  QWidget* bar_;
  QButtonGroup* buttons_;
  QStackedWidget* stack_;
};

// The grid of category page n: the child named "Im" + n, or nullptr.
ThumbnailGrid* CategoryGrid(const CardCategoryTabs& tabs, int n);

// One page per category of the scanned library, in order, captioned with
// the folder's name; each holds a grid with the category look, named "Im"
// + n. Run once.
void BuildCardCategories(CardCategoryTabs& tabs, const TemplateLibrary& library);

// Fills every category grid with its cards, then makes the all-purpose
// category's page current (else the first stays current).
void FillCards(CardCategoryTabs& tabs, const TemplateLibrary& library);

// The other template grids of the main window, filled in this order; a
// null grid is passed over.
struct TemplateGrids {
  ThumbnailGrid* frameTiles = nullptr;  // BFrames <- SFrames
  ThumbnailGrid* frames = nullptr;      // MV1 <- TempFrames
  ThumbnailGrid* collages = nullptr;    // MV <- Custom
  ThumbnailGrid* masks = nullptr;       // MVM <- Masks
  ThumbnailGrid* clips = nullptr;       // MVC <- Decor
};
void FillTemplateGrids(const TemplateGrids& grids, const TemplateLibrary& library);

}  // namespace velmora
