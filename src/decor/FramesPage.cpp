/*
 * Builds the picture frames page: the MV1 grid of TempFrames templates, a Use Portrait Frame box,
 * and Preview, Apply and Cancel buttons, all wired to the page's PictureFrames logic.
 */
#include "decor/FramesPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include "decor/TemplatePageWidgets.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

FramesPage::FramesPage(const PageContext& context, QWidget* parent) : QWidget(parent), logic_(context.doc) {
  setObjectName(QStringLiteral("FramesTab"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(4, 4, 4, 4);
  grid_ = AddTemplateGrid(v, "MV1", 353, GridLook::Frames, context.doc, context.library, TemplateFolder::TempFrames,
                          scanned_);
  auto* portrait = new QCheckBox(QStringLiteral("Use Portrait Frame"), this);
  portrait->setObjectName(QStringLiteral("PortFrame"));
  v->addWidget(portrait);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  v->addWidget(line);
  const auto buttons =
      AddTemplateButtons(v, {{"sButton10", "Preview"}, {"sButton11", "Apply"}, {"sButton13", "Cancel"}}, this);

  // The box only sets portrait. It takes effect at the next Preview, which passes it to
  // TemplateFilesFor.
  connect(portrait, &QCheckBox::toggled, this, [this](bool on) { logic_.portrait = on; });
  // Preview and a double-click share this handler: the selected frame is previewed after a
  // snapshot is taken.
  auto preview = [this] { logic_.sButton10Click(SelectedTemplatePath(grid_)); };
  connect(buttons[0], &QPushButton::clicked, this, preview);
  connect(grid_, &ThumbnailGrid::DoubleClicked, this, preview);
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.sButton11Click(); });
  connect(buttons[2], &QPushButton::clicked, this, [this] { logic_.sButton2Click(); });
}

}  // namespace velmora
