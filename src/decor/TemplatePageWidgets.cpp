#include "decor/TemplatePageWidgets.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "document/Document.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

std::string SelectedTemplatePath(const ThumbnailGrid* grid) {
  if (!grid || grid->SelectedIndex() < 0) return {};
  return grid->ItemPath(grid->SelectedIndex()).toStdString();
}

QColor CanvasBackgroundColour(const Document& doc) {
  const IETriple t = ColorToTriple(doc.Imaga().Background());
  return QColor(t.r, t.g, t.b);
}

ThumbnailGrid* AddTemplateGrid(QVBoxLayout* layout, const char* name, int height, GridLook look,
                               const Document& doc, TemplateLibrary* library, TemplateFolder folder,
                               Subscription& scanned) {
  auto* grid = new ThumbnailGrid(layout->parentWidget());
  grid->setObjectName(QString::fromLatin1(name));
  // At least `height`; a taller side panel shows more templates rather
  // than empty space under the buttons.
  grid->setMinimumHeight(height);
  ApplyGridLook(*grid, look, CanvasBackgroundColour(doc));
  layout->addWidget(grid, 1);
  if (library) {
    auto fill = [grid, library, folder] { FillGrid(*grid, library->Templates(folder)); };
    scanned = library->Scanned.Add(fill);
    fill();  // a library scanned before the page was made; empty before the first scan
  }
  return grid;
}

std::vector<QPushButton*> AddTemplateButtons(QBoxLayout* layout, std::initializer_list<ButtonSpec> buttons,
                                             QWidget* parent) {
  auto out = AddButtonRow(layout, buttons, parent);
  for (QPushButton* b : out) b->setFixedSize(97, 33);
  return out;
}

}  // namespace velmora
