/*
 * Builds the open-photo page: link labels that open a new photo, the help page or the home page,
 * and a thumbnail grid of the recently used files. The grid is refilled from the Document's recent
 * list when the page is built and through the setup registered for mdOpenPhoto. A double-click
 * passes the selected path to the Document to open.
 */
#include "app/OpenPage.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

#include "app/AppLinks.h"
#include "document/Document.h"
#include "document/Settings.h"
#include "document/qt/QtBitmap.h"
#include "widgets/ThumbnailGrid.h"

namespace velmora {

namespace {

// A label that runs `action` when clicked, like a link.
class ClickLabel : public QLabel {
 public:
  ClickLabel(const QString& text, std::function<void()> action, QWidget* parent)
      : QLabel(text, parent), action_(std::move(action)) {
    setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Any mouse button's release over the label runs the action.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (action_) action_();
  }

 private:
  std::function<void()> action_;
};

}  // namespace

OpenPage::OpenPage(const PageContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("OpenTab"));
  Document& doc = context_.doc;
  auto* v = new QVBoxLayout(this);
  // Captures the Document by reference, so the Document must outlive this page.
  v->addWidget(new ClickLabel(QStringLiteral("Open New Photo"), [&doc] { doc.OpenNewPhoto(); }, this));
  const std::string folder = context_.exeFolder;
  v->addWidget(new ClickLabel(QStringLiteral("Open Help"), [folder] { OpenHelp(folder); }, this));
  v->addWidget(new ClickLabel(QStringLiteral("Visit Web Site"), [] { OpenWebPage(kHomeUrl); }, this));
  recentPhoto_ = new ThumbnailGrid(this);
  recentPhoto_->setObjectName(QStringLiteral("RecentPhoto"));
  // The grid takes the canvas colour of the settings and keeps it.
  recentPhoto_->SetBackgroundColor(ToQColor(context_.settings.Background));
  recentPhoto_->SetThumbBackground(ToQColor(context_.settings.Background));
  v->addWidget(recentPhoto_, 1);
  connect(recentPhoto_, &ThumbnailGrid::DoubleClicked, this, &OpenPage::OpenRecent);
  // Registers FillRecent with the Document as the setup for mdOpenPhoto, so the grid can be
  // refreshed after the construction-time fill.
  doc.SetModeSetup(mdOpenPhoto, [this] { FillRecent(); });
  FillRecent();
}

void OpenPage::FillRecent() {
  recentPhoto_->BeginUpdate();
  recentPhoto_->Clear();
  for (const auto& path : context_.doc.Recent().Entries()) {
    const QString p = QString::fromStdString(path);
    // AppendFile returns the new item's index, and its caption is the bare file name:
    // "C:/Photos/cat.jpg" shows as "cat.jpg".
    recentPhoto_->SetCaption(recentPhoto_->AppendFile(p), QFileInfo(p).fileName());
  }
  recentPhoto_->EndUpdate();
}

void OpenPage::OpenRecent() {
  // No thumbnail selected gives an empty path, which opens nothing.
  context_.doc.OpenSelectedFile(recentPhoto_->ItemPath(recentPhoto_->SelectedIndex()).toStdString());
}

}  // namespace velmora
