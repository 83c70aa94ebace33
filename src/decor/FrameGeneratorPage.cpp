/*
 * Builds the Frame Generator page and binds its controls to the FrameGenerator's settings, which
 * OK then reads. The tile grid is filled from the SFrames folder now, and again whenever the
 * library reports a new scan.
 */
#include "decor/FrameGeneratorPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "decor/DecorWidgets.h"
#include "decor/TemplateLibrary.h"
#include "widgets/Controls.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

FrameGeneratorPage::FrameGeneratorPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), context_(context), logic_(context.doc, context.settings) {
  setObjectName(QStringLiteral("FGen"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(8, 8, 8, 8);
  FrameSettings& s = logic_.settings;

  bFrames_ = new ThumbnailGrid(this);
  bFrames_->setObjectName(QStringLiteral("BFrames"));
  ApplyGridLook(*bFrames_, GridLook::FrameTiles);
  v->addWidget(bFrames_, 1);

  auto* width = new LabeledSlider(QStringLiteral("FWid"), QStringLiteral("Frame Width"), 1, 25, s.width, this);
  v->addWidget(width);
  auto* keep = new QCheckBox(QStringLiteral("Keep Proportions"), this);
  keep->setObjectName(QStringLiteral("SaveProp"));
  keep->setChecked(s.keepProportions);
  v->addWidget(keep);
  adShad_ = new QCheckBox(QStringLiteral("Add Inner Shadow"), this);
  adShad_->setObjectName(QStringLiteral("AdShad"));
  adShad_->setEnabled(logic_.InnerShadowEnabled());
  v->addWidget(adShad_);
  const auto buttons = AddButtonRow(v, {{"sButton9", "OK"}, {"sButton12", "Cancel"}}, this);

  // The slider and the shadow box write straight into logic_.settings, a member that lives as long
  // as the page.
  connect(width->Slider(), &QSlider::valueChanged, this, [&s](int w) { s.width = w; });
  // clicked fires only on user clicks. The shadow box is enabled only while Keep Proportions is
  // off, but its tick is kept; RunFrameGenerator ignores it while proportions are kept.
  connect(keep, &QCheckBox::clicked, this, [this](bool on) {
    logic_.SetKeepProportions(on);
    adShad_->setEnabled(logic_.InnerShadowEnabled());
  });
  connect(adShad_, &QCheckBox::toggled, this, [&s](bool on) { s.innerShadow = on; });
  connect(buttons[0], &QPushButton::clicked, this, [this] { Ok(); });
  connect(buttons[1], &QPushButton::clicked, this, [this] { logic_.Cancel(); });
  connect(bFrames_, &ThumbnailGrid::DoubleClicked, this, [this](int) { Ok(); });

  // Without a library the grid stays empty, and FillTiles, which dereferences the library, is
  // never called.
  if (context_.library) {
    scanned_ = context_.library->Scanned.Add([this] { FillTiles(); });
    FillTiles();
  }
}

void FrameGeneratorPage::FillTiles() { FillGrid(*bFrames_, context_.library->Templates(TemplateFolder::SFrames)); }

void FrameGeneratorPage::Ok() {
  const int i = bFrames_->SelectedIndex();
  // With nothing selected, an empty path is passed, which RunFrameGenerator answers with "Please
  // choose a frame."
  logic_.Ok(i >= 0 ? bFrames_->ItemPath(i).toStdString() : std::string());
}

}  // namespace velmora
