/*
 * Lays items out in fixed cells across the viewport's width and scrolls them vertically, drawing
 * only the rows near the view. Painting a file item is what starts its read: RequestThumbnail
 * queues work on the grid's pool, and the result returns as a queued call to ThumbnailRead. That
 * call drops the result when generation_ has moved on since the request, through Clear or a size
 * change. Picture items rebuild their thumbnail at draw time when thumbDirty is set, which the
 * processor's Target sets after each operation on the selected item. BeginUpdate and EndUpdate
 * hold back Refresh, and the Mailbox is the workers' only way back to the grid.
 */
#include "widgets/ThumbnailGrid.h"

#include <QFile>
#include <QFontMetrics>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <mutex>

#include "document/files/ImageFile.h"
#include "document/qt/QtBitmap.h"

namespace velmora {

// The one thing the workers share with the grid: where to send what they
// read. The grid's destructor empties it under the lock, so a worker either
// posts before the grid starts dying (and ~QObject discards the posted
// call) or sees nobody to post to.
struct ThumbnailGrid::Mailbox {
  std::mutex mutex;
  // Read and written only under `mutex`; null once the destructor has started.
  ThumbnailGrid* grid = nullptr;
};

namespace {

// The gap between the thumbnail's border and its picture.
constexpr int kInset = 2;
// The raised style's shadow, outside the thumbnail at the right and bottom.
constexpr int kShadow = 2;

}  // namespace

// target_ is declared before proc_, so it exists before the processor is built on it.
ThumbnailGrid::ThumbnailGrid(QWidget* parent)
    : QAbstractScrollArea(parent), target_(*this), proc_(target_), mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->grid = this;
  // Caps concurrent reads at kMaxReaders.
  pool_.setMaxThreadCount(kMaxReaders);
  setFrameShape(QFrame::NoFrame);  // the caller's size is the grid's
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  // Sets the scroll range for the empty grid.
  Relayout();
}

ThumbnailGrid::~ThumbnailGrid() {
  {
    // Cleared before the pool is drained, so a worker finishing during the wait returns without
    // posting anything.
    std::lock_guard<std::mutex> lock(mailbox_->mutex);
    mailbox_->grid = nullptr;
  }
  // Reads not yet started never start; the few running ones finish on
  // their own and find nobody to deliver to.
  pool_.clear();
  pool_.waitForDone();
}

// --- Items ---------------------------------------------------------------

void ThumbnailGrid::Clear() {
  ++generation_;  // reads already running deliver into the void
  pool_.clear();
  items_.clear();
  hasCaptions_ = false;
  // The undo copies belong to picture items that are about to be gone.
  proc_.ClearUndo();
  const bool hadSelection = selected_ != -1;
  selected_ = -1;
  // Scrolls back to the top before Refresh shrinks the range.
  verticalScrollBar()->setValue(0);
  Refresh();
  if (hadSelection) emit SelectionChanged(-1);
}

void ThumbnailGrid::BeginUpdate() { ++updateLock_; }

void ThumbnailGrid::EndUpdate() {
  // An unmatched EndUpdate is ignored; only the outermost one refreshes.
  if (updateLock_ == 0) return;
  if (--updateLock_ == 0) Refresh();
}

// File items start NotRequested and are read only once they are painted.
int ThumbnailGrid::AppendFile(const QString& path) {
  auto item = std::make_unique<Item>();
  item->path = path;
  items_.push_back(std::move(item));
  Refresh();
  return Count() - 1;
}

// Picture items are Ready at once; thumbDirty makes the first draw build their thumbnail.
int ThumbnailGrid::AppendPicture(const IEBitmap& picture) {
  auto item = std::make_unique<Item>();
  item->picture = picture;
  item->isPicture = true;
  item->state = ThumbState::Ready;
  item->thumbDirty = true;
  items_.push_back(std::move(item));
  Refresh();
  return Count() - 1;
}

QString ThumbnailGrid::ItemPath(int index) const {
  if (index < 0 || index >= Count()) return {};
  return items_[index]->path;
}

// Items live behind unique_ptr, so this pointer survives later appends; it dies with Clear.
const IEBitmap* ThumbnailGrid::ItemPicture(int index) const {
  if (index < 0 || index >= Count() || !items_[index]->isPicture) return nullptr;
  return &items_[index]->picture;
}

ThumbnailGrid::ThumbState ThumbnailGrid::ItemState(int index) const {
  if (index < 0 || index >= Count()) return ThumbState::NotRequested;
  return items_[index]->state;
}

void ThumbnailGrid::SetSelectedIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  const bool changed = index != selected_;
  if (changed) {
    // Undo copies belong to the picture they were taken from.
    proc_.ClearUndo();
    selected_ = index;
  }
  // Scrolls only for a real selection outside an update lock. Relayout comes first, so the bar's
  // range matches the current items.
  if (selected_ >= 0 && updateLock_ == 0) {
    Relayout();
    const QRect r = ItemRect(selected_);
    // Its frame and the spacing around it come into view too.
    const int margin = std::max(selWidth_, vSpacing_);
    const int top = r.top() - margin;
    const int bottom = r.top() + CellHeight() + margin;  // the caption too
    QScrollBar* bar = verticalScrollBar();
    // Moves by the smaller of `top` and the overflow, so a cell taller than the viewport keeps its
    // top visible. With a viewport of 200, top 150 and bottom 250, it scrolls 50.
    if (top < 0)
      bar->setValue(bar->value() + top);
    else if (bottom > viewport()->height())
      bar->setValue(bar->value() + std::min(top, bottom - viewport()->height()));
  }
  viewport()->update();
  if (changed) emit SelectionChanged(selected_);
}

void ThumbnailGrid::SetCaption(int index, const QString& caption) {
  if (index < 0 || index >= Count()) return;
  items_[index]->caption = caption;
  // Never reset here, so clearing a caption back to empty keeps the caption strip; only Clear
  // removes it.
  if (!caption.isEmpty()) hasCaptions_ = true;
  Refresh();
}

QString ThumbnailGrid::Caption(int index) const {
  if (index < 0 || index >= Count()) return {};
  return items_[index]->caption;
}

void ThumbnailGrid::SetCaptionFontSize(int points) {
  captionFontSize_ = std::max(points, 1);
  Refresh();
}

// --- The processor -------------------------------------------------------

IEBitmap& ThumbnailGrid::Target::LayerBitmap(int) {
  const int i = grid_->selected_;
  if (i >= 0 && i < grid_->Count() && grid_->items_[i]->isPicture) return grid_->items_[i]->picture;
  // Reset on each call, so any edit made while no picture item is selected is thrown away at the
  // next call.
  none_ = IEBitmap();  // whatever the last operation left in it
  return none_;
}

void ThumbnailGrid::Target::Repaint() { grid_->PictureChanged(); }
void ThumbnailGrid::Target::ImageChanged() { grid_->PictureChanged(); }

void ThumbnailGrid::PictureChanged() {
  // Only marks the thumbnail; DrawItem rebuilds it at the next paint.
  if (selected_ >= 0 && items_[selected_]->isPicture) items_[selected_]->thumbDirty = true;
  viewport()->update();
}

// --- Settings ------------------------------------------------------------

void ThumbnailGrid::SetThumbnailSize(int width, int height) {
  // The minimum of 2*kInset+2 keeps the inner box at least 2x2.
  width = std::max(width, 2 * kInset + 2);
  height = std::max(height, 2 * kInset + 2);
  if (width == thumbW_ && height == thumbH_) return;
  thumbW_ = width;
  thumbH_ = height;
  ResetFileThumbnails();
  Refresh();
}

void ThumbnailGrid::ResetFileThumbnails() {
  // File items go back to NotRequested, so the next paint requests them at the new InnerBox. Items
  // still Loading are reset too, and their results fail the generation check.
  ++generation_;  // reads at the old size are dropped
  pool_.clear();
  for (auto& item : items_) {
    if (item->isPicture) {
      item->thumbDirty = true;
    } else {
      item->state = ThumbState::NotRequested;
      item->thumb = QImage();
    }
  }
}

void ThumbnailGrid::SetSpacing(int horizontal, int vertical) {
  hSpacing_ = std::max(horizontal, 0);
  vSpacing_ = std::max(vertical, 0);
  Refresh();
}

void ThumbnailGrid::SetThumbStyle(Style style) {
  style_ = style;
  viewport()->update();
}

void ThumbnailGrid::SetSelectionFrame(const QColor& color, int width) {
  selColor_ = color;
  selWidth_ = std::max(width, 0);
  viewport()->update();
}

void ThumbnailGrid::SetBorderColor(const QColor& color) {
  borderColor_ = color;
  viewport()->update();
}

void ThumbnailGrid::SetBackgroundColor(const QColor& color) {
  background_ = color;
  viewport()->update();
}

void ThumbnailGrid::SetThumbBackground(const QColor& color) {
  thumbBackground_ = color;
  viewport()->update();
}

void ThumbnailGrid::SetScrollBars(ScrollBars mode) {
  scrollBars_ = mode;
  // None only hides the bar; the range is still kept, so wheelEvent can scroll.
  setVerticalScrollBarPolicy(mode == ScrollBars::None ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  Refresh();
}

// --- Layout --------------------------------------------------------------

int ThumbnailGrid::Columns() const {
  // Example: a viewport 300 wide with thumbW_ 90 and hSpacing_ 6 gives 294/96 = 3 columns, since 6
  // + 3*96 = 294 fits.
  const int fit = (viewport()->width() - hSpacing_) / (thumbW_ + hSpacing_);
  return std::max(fit, 1);
}

int ThumbnailGrid::CaptionHeight() const {
  // Zero until some caption is set, then the font's height plus 2 pixels.
  if (!hasCaptions_) return 0;
  QFont f = font();
  f.setPointSize(captionFontSize_);
  return QFontMetrics(f).height() + 2;
}

int ThumbnailGrid::ContentHeight() const {
  if (items_.empty()) return 0;
  // Rows round up: 7 items in 3 columns make 3 rows, so the height is vSpacing_ + 3*(cell +
  // vSpacing_).
  const int rows = (Count() + Columns() - 1) / Columns();
  return vSpacing_ + rows * (CellHeight() + vSpacing_);
}

QSize ThumbnailGrid::InnerBox() const { return {thumbW_ - 2 * kInset, thumbH_ - 2 * kInset}; }

QRect ThumbnailGrid::ItemRect(int index) const {
  if (index < 0 || index >= Count()) return {};
  const int cols = Columns();
  const int col = index % cols, row = index / cols;
  const int x = hSpacing_ + col * (thumbW_ + hSpacing_);
  // Subtracting the scroll value gives viewport coordinates, which may be negative or below the
  // view.
  const int y = vSpacing_ + row * (CellHeight() + vSpacing_) - verticalScrollBar()->value();
  return {x, y, thumbW_, thumbH_};
}

int ThumbnailGrid::ItemAt(const QPoint& pos) const {
  const int cols = Columns();
  const int x = pos.x() - hSpacing_;
  const int y = pos.y() + verticalScrollBar()->value() - vSpacing_;
  // Needed because integer division would put points in the leading spacing into column or row 0.
  if (x < 0 || y < 0) return -1;
  const int col = x / (thumbW_ + hSpacing_), row = y / (CellHeight() + vSpacing_);
  if (col >= cols) return -1;
  // Inside the cell, not in the spacing after it.
  if (x % (thumbW_ + hSpacing_) >= thumbW_ || y % (CellHeight() + vSpacing_) >= CellHeight()) return -1;
  const int index = row * cols + col;
  return index < Count() ? index : -1;
}

void ThumbnailGrid::Relayout() {
  QScrollBar* bar = verticalScrollBar();
  const int rowStep = CellHeight() + vSpacing_;
  // The maximum is the overflow of content past the viewport, or 0; a wheel-less single step is a
  // quarter row.
  bar->setRange(0, std::max(ContentHeight() - viewport()->height(), 0));
  bar->setPageStep(std::max(viewport()->height(), 1));
  bar->setSingleStep(std::max(rowStep / 4, 1));
}

void ThumbnailGrid::Refresh() {
  // Inside an update lock nothing happens; EndUpdate's Refresh does the work.
  if (updateLock_ > 0) return;
  Relayout();
  viewport()->update();
}

// --- Loading -------------------------------------------------------------

QImage ThumbnailGrid::FitImage(const QImage& image, QSize box) {
  // A null image or an empty box is returned unchanged.
  if (image.isNull() || box.isEmpty()) return image;
  // Small pictures keep their size rather than being blown up.
  if (image.width() <= box.width() && image.height() <= box.height()) return image;
  return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void ThumbnailGrid::RequestThumbnail(int index) {
  Item& item = *items_[index];
  // Moving to Loading makes each file request happen once per generation, however often the item
  // is painted.
  if (item.isPicture || item.state != ThumbState::NotRequested) return;
  item.state = ThumbState::Loading;
  // The worker gets copies only: nothing of the grid is reachable from it
  // but the mailbox.
  const std::string path = QFile::encodeName(item.path).toStdString();
  const QSize box = InnerBox();
  // The longer side of the inner box is the size passed to the reader; FitImage then fits the
  // result to the box itself.
  const int side = std::max(box.width(), box.height());
  // Captured now, so a Clear or size change before delivery makes ThumbnailRead drop the result.
  const quint64 generation = generation_;
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  pool_.start([mailbox, path, box, side, generation, index] {
    QImage thumb;
    bool ok = false;
    try {
      IEBitmap bmp;
      if (ReadThumbnail(path, side, bmp)) {
        thumb = FitImage(ToQImage(bmp), box);
        ok = !thumb.isNull();
      }
    } catch (...) {
      // Out of memory or a codec's own failure: a placeholder, like any
      // other file that cannot be read.
      thumb = QImage();
      ok = false;
    }
    // The lock is held across the check and the post, so the destructor cannot null the grid
    // between them.
    std::lock_guard<std::mutex> lock(mailbox->mutex);
    ThumbnailGrid* grid = mailbox->grid;
    if (!grid) return;
    QMetaObject::invokeMethod(
        grid, [grid, generation, index, thumb, ok] { grid->ThumbnailRead(generation, index, thumb, ok); },
        Qt::QueuedConnection);
  });
}

void ThumbnailGrid::ThumbnailRead(quint64 generation, int index, const QImage& thumb, bool ok) {
  if (generation != generation_ || index < 0 || index >= Count()) return;
  Item& item = *items_[index];
  // A reset or picture item is no longer waiting; a failed read becomes Failed and is drawn as a
  // crossed box.
  if (item.isPicture || item.state != ThumbState::Loading) return;
  item.state = ok ? ThumbState::Ready : ThumbState::Failed;
  item.thumb = thumb;
  // Under an update lock the repaint is left to EndUpdate.
  if (updateLock_ == 0) viewport()->update();
}

// --- Drawing -------------------------------------------------------------

void ThumbnailGrid::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), background_);
  if (items_.empty()) return;
  const int cols = Columns();
  const int rowStep = CellHeight() + vSpacing_;
  const int scroll = verticalScrollBar()->value();
  // Rows touching the viewport, with the frame and shadow that spill over.
  const int spill = std::max(selWidth_, kShadow);
  // Example with rowStep 86, scroll 200, a viewport 300 high and spill 3: firstRow is 191/86 = 2
  // and lastRow is 503/86 = 5. Only those rows are drawn and requested, so files off screen are
  // not read until scrolled to.
  const int firstRow = std::max((scroll - vSpacing_ - spill) / rowStep, 0);
  const int lastRow = (scroll + viewport()->height() + spill) / rowStep;
  const int first = firstRow * cols;
  const int last = std::min((lastRow + 1) * cols, Count());
  for (int i = first; i < last; ++i) {
    RequestThumbnail(i);
    DrawItem(p, i);
  }
}

void ThumbnailGrid::DrawItem(QPainter& p, int index) {
  Item& item = *items_[index];
  const QRect r = ItemRect(index);

  if (style_ == Style::Raised) {
    // The shadow is the grid's background darkened, offset by kShadow at the right and bottom.
    const QColor shadow = background_.darker(160);
    p.fillRect(QRect(r.left() + kShadow, r.bottom() + 1, r.width(), kShadow), shadow);
    p.fillRect(QRect(r.right() + 1, r.top() + kShadow, kShadow, r.height()), shadow);
  }
  p.fillRect(r, thumbBackground_);
  p.setPen(borderColor_);
  p.setBrush(Qt::NoBrush);
  // Shrunk by one so the 1-pixel pen stays inside r.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (style_ == Style::Raised) {
    p.setPen(thumbBackground_.lighter(140));
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
  }

  if (item.isPicture && item.thumbDirty) {
    item.thumb = FitImage(ToQImage(item.picture), InnerBox());
    item.thumbDirty = false;
  }
  const QRect inner = r.adjusted(kInset, kInset, -kInset, -kInset);
  if (!item.thumb.isNull()) {
    // Centred in the inner box; FitImage never enlarges, so small thumbnails keep a margin.
    const QPoint at(inner.left() + (inner.width() - item.thumb.width()) / 2,
                    inner.top() + (inner.height() - item.thumb.height()) / 2);
    p.drawImage(at, item.thumb);
  } else if (item.state == ThumbState::Failed || item.isPicture) {
    // A file that cannot be read (or an empty picture): a crossed box.
    p.setPen(QPen(borderColor_, 1));
    const QRect c = inner.adjusted(inner.width() / 4, inner.height() / 4, -inner.width() / 4, -inner.height() / 4);
    p.drawRect(c);
    p.drawLine(c.topLeft(), c.bottomRight());
    p.drawLine(c.topRight(), c.bottomLeft());
  }

  if (hasCaptions_ && !item.caption.isEmpty()) {
    QFont f = font();
    f.setPointSize(captionFontSize_);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    // The caption strip lies just under the thumbnail and is elided to the thumbnail's width.
    const QRect cap(r.left(), r.bottom() + 1, r.width(), CaptionHeight());
    const QString text = QFontMetrics(f).elidedText(item.caption, Qt::ElideRight, cap.width());
    p.drawText(cap, Qt::AlignHCenter | Qt::AlignVCenter, text);
  }

  if (index == selected_ && selWidth_ > 0) {
    // The frame lies just outside the thumbnail, so it hides nothing of it.
    const int w = selWidth_;
    const QRect o = r.adjusted(-w, -w, w, w);
    // Four strips: the top and bottom ones span the corners, the sides only the thumbnail's
    // height.
    p.fillRect(QRect(o.left(), o.top(), o.width(), w), selColor_);
    p.fillRect(QRect(o.left(), r.bottom() + 1, o.width(), w), selColor_);
    p.fillRect(QRect(o.left(), r.top(), w, r.height()), selColor_);
    p.fillRect(QRect(r.right() + 1, r.top(), w, r.height()), selColor_);
  }
}

// --- Events --------------------------------------------------------------

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new width can change Columns, so the range is recomputed; under an update lock EndUpdate
  // does it.
  if (updateLock_ == 0) Relayout();
}

// Nothing is blitted; paintEvent reads the scroll value, so a full repaint is enough.
void ThumbnailGrid::scrollContentsBy(int, int) { viewport()->update(); }

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // Right clicks select too, and a click on empty space selects nothing, because ItemAt returns
  // -1.
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
    SetSelectedIndex(ItemAt(event->position().toPoint()));
  event->accept();
}

void ThumbnailGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const int index = ItemAt(event->position().toPoint());
  if (index < 0) return;
  SetSelectedIndex(index);
  emit DoubleClicked(index);
}

void ThumbnailGrid::wheelEvent(QWheelEvent* event) {
  // One notch moves one row, with or without a visible scroll bar.
  wheelRest_ += event->angleDelta().y();
  const int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  QScrollBar* bar = verticalScrollBar();
  // setValue clamps to the range, which is still kept while the bar is hidden.
  bar->setValue(bar->value() - notches * (CellHeight() + vSpacing_));
  event->accept();
}

}  // namespace velmora
