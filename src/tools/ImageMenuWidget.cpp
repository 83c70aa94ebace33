/*
 * Builds the Image menu: a Flip submenu with Mirror and Vertical, then Resize, Auto Enhance and
 * four filter items, each running an ImageCommand on the ImageMenu logic or opening one of two
 * dialogs that share that logic. ItemsEnabled decides, at construction and at each opening,
 * whether the items are enabled.
 */
#include "tools/ImageMenuWidget.h"

#include <QMenuBar>

#include "tools/AutoEnhanceDialog.h"
#include "tools/ResizeDialog.h"

namespace velmora {

ImageMenuWidget::ImageMenuWidget(const PageContext& context, QMenuBar* bar)
    : QMenu(QStringLiteral("Image"), bar), logic_(std::make_unique<ImageMenu>(context.doc)) {
  setObjectName(QStringLiteral("N5"));
  resize_ = new ResizeDialog(*logic_, context.window);
  enhance_ = new AutoEnhanceDialog(*logic_, context.doc, context.window);

  auto item = [this](QMenu* menu, const char* caption, auto handler) {
    connect(menu->addAction(QString::fromLatin1(caption)), &QAction::triggered, this, handler);
  };
  // Each command item captures its ImageCommand by value, so every action runs its own command.
  auto command = [this](ImageCommand c) { return [this, c] { logic_->Run(c); }; };
  QMenu* flip = addMenu(QStringLiteral("Flip"));
  item(flip, "Mirror", command(ImageCommand::Mirror));
  item(flip, "Vertical", command(ImageCommand::Vertical));
  // The dialog opens only when N37Click returns true; N20Click gates Auto Enhance the same way.
  item(this, "Resize", [this] {
    if (logic_->N37Click()) resize_->Execute();
  });
  item(this, "Auto Enhance", [this] {
    if (logic_->N20Click()) enhance_->Execute();
  });
  addSeparator();
  for (ImageCommand c : {ImageCommand::Grayscale, ImageCommand::Shadow, ImageCommand::Sharp, ImageCommand::Blur})
    item(this, InfoOf(c).caption, command(c));

  connect(this, &QMenu::aboutToShow, this, &ImageMenuWidget::EnableItems);
  EnableItems();
  bar->addMenu(this);
}

ImageMenuWidget::~ImageMenuWidget() {
  // The dialogs have the window as parent; if the window destroyed them first, QPointer is null
  // and these deletes do nothing.
  delete resize_;
  delete enhance_;
}

ResizeDialog* ImageMenuWidget::Resize() const { return resize_; }
AutoEnhanceDialog* ImageMenuWidget::Enhance() const { return enhance_; }

void ImageMenuWidget::EnableItems() {
  const bool on = logic_->ItemsEnabled();
  for (QAction* a : actions()) a->setEnabled(on);
}

}  // namespace velmora
