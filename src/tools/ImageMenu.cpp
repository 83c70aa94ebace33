#include "tools/ImageMenu.h"

#include <utility>

namespace velmora {

Document::Chain ImageMenu::Telling(std::function<std::string(LayerCanvas&)> work) {
  return [this, work = std::move(work)](LayerCanvas& c) {
    const std::string refused = work(c);
    if (refused.empty()) return true;
    doc_.UI().ShowMessage(refused, MessageKind::Warning);
    return false;
  };
}

void ImageMenu::Layer0Changed(bool refreshesEdit) {
  // The Edit page listens and takes its preview again while it is shown.
  if (refreshesEdit) doc_.Layer0Replaced.Notify();
}

bool ImageMenu::MergeDecoration() {
  LayerCanvas& c = doc_.Imaga();
  if (c.LayerCount() <= 1) return true;
  // The undo copy and the commit take layer 0; with the photo still on a
  // layer of its own they would lose it, so the stack becomes one picture.
  if (c.LayerCount() > 2) c.Layer(2)->Opacity = 255;
  if (!c.MergeAllLayers()) {
    doc_.UI().ShowMessage("The decoration cannot be merged into the photo: the result would be too large.",
                          MessageKind::Warning);
    return false;
  }
  doc_.UndoImage() = doc_.CommittedImage();
  IELayer& base = *c.Layer(0);
  base.ShowBox = false;
  base.Selectable = false;
  base.Locked = true;
  c.Repaint();
  return true;
}

bool ImageMenu::Run(ImageCommand command) {
  if (!MergeDecoration()) return false;
  const ImageCommandInfo& info = InfoOf(command);
  if (!doc_.ApplyAndCommit(info.undoName, Telling([command](LayerCanvas& c) { return RunImageCommand(c, command); })))
    return false;
  if (command == ImageCommand::Shadow) doc_.FitToWindow();  // the photo grew by the shadow's margin
  Layer0Changed(info.refreshesEdit);
  return true;
}

void ImageMenu::SetFilterIndex(int index) {
  if (index >= 0 && index < kResizeFilterCount) filter_ = index;
}

void ImageMenu::ResizeFormActivate() {
  const IEBitmap& b = doc_.Layer0();
  dw_ = b.Width();
  dh_ = b.Height();
  ratio_ = b.Height() != 0 ? static_cast<double>(b.Width()) / b.Height() : 0.0;
}

void ImageMenu::DWChange(double value) {
  dw_ = value;
  if (ratio_ != 0 && keep_) dh_ = dw_ / ratio_;
}

void ImageMenu::DHChange(double value) {
  dh_ = value;
  if (ratio_ != 0 && keep_) dw_ = dh_ * ratio_;
}

bool ImageMenu::ResizeOK() {
  doc_.UI().ProcessPendingEvents();
  const int w = RoundEven(dw_), h = RoundEven(dh_);
  // Refused before the undo step is taken, so a refusal leaves the history
  // exactly as it was.
  if (std::string refused = CheckResizeSize(w, h); !refused.empty()) {
    doc_.UI().ShowMessage(refused, MessageKind::Warning);
    return false;
  }
  const ResampleFilter filter = kResizeFilters[filter_].filter;
  if (!doc_.ApplyAndCommit("Resize", Telling([w, h, filter](LayerCanvas& c) { return ResizeChain(c, w, h, filter); })))
    return false;
  doc_.FitToWindow();
  return true;
}

void ImageMenu::MakeThumbnails(const std::function<void(int, IEBitmap&&)>& ready) const {
  MakeEnhanceThumbnails(doc_.Imaga().CurrentBitmap(), ready);
}

void ImageMenu::EnhanceOK(int selected) {
  // Index 0 or none changes nothing, but is still an undo step.
  doc_.ApplyAndCommit("Auto Enhance", Telling([selected](LayerCanvas& c) { return EnhanceChain(c, selected); }));
  Layer0Changed(true);
}

}  // namespace velmora
