/*
 * Builds a file dialog for opening one existing photo, using Qt's own widget dialog, and adds a
 * preview pane to the right of the file list. Whenever the highlighted entry changes, ShowPreview
 * refills the pane's ThumbnailGrid with that file and its name, or leaves the grid empty.
 */
#include "app/OpenPhotoDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/ThumbnailGrid.h"

namespace velmora {

OpenPhotoDialog::OpenPhotoDialog(QWidget* parent, const QString& title, const QStringList& filters,
                                 const QString& selectedFilter)
    : QFileDialog(parent, title) {
  setObjectName(QStringLiteral("Opena"));
  // The pane is added to the dialog's own grid layout below, which only Qt's widget dialog shows;
  // a native dialog would not show it.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
  setNameFilters(filters);
  // With an empty selectedFilter, the filter that Qt picks by default stays selected.
  if (!selectedFilter.isEmpty()) selectNameFilter(selectedFilter);

  auto* pane = new QWidget(this);
  pane->setObjectName(QStringLiteral("PreviewPane"));
  auto* v = new QVBoxLayout(pane);
  v->setContentsMargins(6, 0, 0, 0);
  v->addWidget(new QLabel(QStringLiteral("Preview"), pane));
  preview_ = new ThumbnailGrid(pane);
  preview_->setObjectName(QStringLiteral("OpenaPreview"));
  preview_->SetThumbnailSize(kPreviewSide, kPreviewSide);
  preview_->SetSpacing(4, 4);
  preview_->SetScrollBars(ThumbnailGrid::ScrollBars::None);
  preview_->SetSelectionFrame(QColor(0, 0, 0, 0), 0);
  // The grid is fixed to the thumbnail side plus 12 pixels of width and 40 of height, so the pane
  // does not grow with the dialog.
  preview_->setFixedSize(kPreviewSide + 12, kPreviewSide + 40);
  v->addWidget(preview_);
  v->addStretch(1);

  // Qt's own dialog lays itself out on a grid: the pane goes to the right
  // of the file list, over all its rows.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
  // currentChanged also fires for folders and with an empty path, and ShowPreview handles both.
  connect(this, &QFileDialog::currentChanged, this, &OpenPhotoDialog::ShowPreview);
}

void OpenPhotoDialog::ShowPreview(const QString& path) {
  // The grid is always cleared first, so a folder or an empty path leaves an empty grid rather
  // than the previous file's thumbnail.
  preview_->BeginUpdate();
  preview_->Clear();
  const QFileInfo info(path);
  // The caption goes to the item that AppendFile returns, for example "beach.jpg" for
  // /photos/beach.jpg.
  if (!path.isEmpty() && info.isFile()) preview_->SetCaption(preview_->AppendFile(path), info.fileName());
  preview_->EndUpdate();
}

}  // namespace velmora
