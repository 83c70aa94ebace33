// What the Cards, Picture Frames and Collage pages are built of: a template
// grid filled from the library whenever it is scanned, the 97 x 33 buttons
// and the selected template's path.
#pragma once

#include <QColor>
#include <initializer_list>
#include <string>
#include <vector>

#include "decor/DecorWidgets.h"
#include "document/Listeners.h"
#include "widgets/Controls.h"

class QPushButton;
class QVBoxLayout;

namespace velmora {

class Document;
class ThumbnailGrid;

// The full path of a grid's selected template; empty when nothing is
// selected (an empty folder) or there is no grid.
std::string SelectedTemplatePath(const ThumbnailGrid* grid);

// The canvas's background, which the frame and collage grids take.
QColor CanvasBackgroundColour(const Document& doc);

// A grid named `name`, at least `height` pixels high and taking the height
// the page can spare, with `look`, added to `layout`;
// filled from `folder` now and after every scan of `library` (kept by
// `scanned`). A null library leaves it empty.
ThumbnailGrid* AddTemplateGrid(QVBoxLayout* layout, const char* name, int height, GridLook look,
                               const Document& doc, TemplateLibrary* library, TemplateFolder folder,
                               Subscription& scanned);

// AddButtonRow with the template pages' 97 x 33 buttons.
std::vector<QPushButton*> AddTemplateButtons(QBoxLayout* layout, std::initializer_list<ButtonSpec> buttons,
                                             QWidget* parent);

}  // namespace velmora
