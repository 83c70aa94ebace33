/*
 * Builds the Clip Art page: a grid of the library's Decor clips, a layer transparency slider, and
 * Add, Apply and Cancel. The Add button and a double-click on a clip both go through Add, which
 * passes the selected path, or an empty one, to the ClipArt logic. The slider sets the current
 * clip's opacity, and the grid is refilled on each library scan.
 */
#include "decor/ClipArtPage.h"

#include <QFrame>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "decor/DecorWidgets.h"
#include "decor/TemplateLibrary.h"
#include "document/Settings.h"
#include "document/qt/QtBitmap.h"
#include "widgets/Controls.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

ClipArtPage::ClipArtPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), logic_(context.doc) {
  setObjectName(QStringLiteral("Clips"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  mvc_ = new ThumbnailGrid(this);
  mvc_->setObjectName(QStringLiteral("MVC"));
  ApplyGridLook(*mvc_, GridLook::Clips, ToQColor(context.settings.Background));
  // The minimum height keeps several rows of clips visible above the slider.
  mvc_->setMinimumHeight(310);
  v->addWidget(mvc_, 1);
  auto* transparency =
      new LabeledSlider(QStringLiteral("ClipTR"), QStringLiteral("Layer Transparency"), 1, 255, 1, this);
  v->addWidget(transparency);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  v->addWidget(line);
  const auto buttons =
      AddButtonRow(v, {{"sButton22", "Add"}, {"sButton23", "Apply"}, {"sButton24", "Cancel"}}, this);
  // All three buttons get the same minimum size.
  for (QPushButton* b : buttons) b->setMinimumSize(97, 33);

  connect(transparency->Slider(), &QSlider::valueChanged, this, [this](int p) { logic_.TransparencyChange(p); });
  connect(buttons[0], &QPushButton::clicked, this, [this] { Add(); });
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.Apply(); });
  connect(buttons[2], &QPushButton::clicked, this, [this] { logic_.Cancel(); });
  connect(mvc_, &ThumbnailGrid::DoubleClicked, this, [this](int) { Add(); });
  if (context_.library) {
    // One lambda serves both the subscription and the first fill, which covers a library scanned
    // before the page existed.
    auto fill = [this] { FillGrid(*mvc_, context_.library->Templates(TemplateFolder::Decor)); };
    scanned_ = context_.library->Scanned.Add(fill);
    fill();
  }
}

void ClipArtPage::Add() {
  const int i = mvc_->SelectedIndex();
  // With nothing selected an empty path goes through, and ClipArt then shows "Please choose a
  // clip.".
  logic_.Add(i >= 0 ? mvc_->ItemPath(i).toStdString() : std::string());
}

}  // namespace velmora
