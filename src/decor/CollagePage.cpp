/*
 * Builds the Collage page: the MV grid of Custom templates above a Preview, Apply and Cancel row,
 * each wired to the page's Collages logic.
 */
#include "decor/CollagePage.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "decor/TemplatePageWidgets.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

CollagePage::CollagePage(const PageContext& context, QWidget* parent) : QWidget(parent), logic_(context.doc) {
  setObjectName(QStringLiteral("Collage"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  grid_ = AddTemplateGrid(v, "MV", 377, GridLook::Collages, context.doc, context.library, TemplateFolder::Custom,
                          scanned_);
  const auto buttons =
      AddTemplateButtons(v, {{"sButton17", "Preview"}, {"sButton28", "Apply"}, {"sButton19", "Cancel"}}, this);

  // Preview and a double-click on a thumbnail share this handler. The selected path goes to
  // sButton17Click, which sets the placing hint and previews without taking a snapshot.
  auto preview = [this] { logic_.sButton17Click(SelectedTemplatePath(grid_)); };
  connect(buttons[0], &QPushButton::clicked, this, preview);
  connect(grid_, &ThumbnailGrid::DoubleClicked, this, preview);
  // This is the Apply shared by all layered templates. With fewer than three layers it only tells
  // the user to choose a template.
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.sButton11Click(); });
  connect(buttons[2], &QPushButton::clicked, this, [this] { logic_.sButton19Click(); });
}

}  // namespace velmora
