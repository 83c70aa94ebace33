// The "Image" menu's logic: commands that change the whole photo in one
// step and commit it at once, whatever mode the side panel shows, and the
// state of its two dialogs (Resize, Auto Enhance). No widgets: the menu
// and the dialogs beside it only show this state and call these handlers.
#pragma once

#include <functional>
#include <string>

#include "document/Document.h"
#include "tools/ImageChains.h"

namespace velmora {

class ImageMenu {
 public:
  explicit ImageMenu(Document& doc) : doc_(doc) {}
  ImageMenu(const ImageMenu&) = delete;
  ImageMenu& operator=(const ImageMenu&) = delete;

  // Opening the menu: every item is enabled exactly when a photo is open.
  bool ItemsEnabled() const { return doc_.HasPhoto(); }

  // --- Direct commands ---------------------------------------------------------
  void N39Click() { Run(ImageCommand::Mirror); }
  void N41Click() { Run(ImageCommand::Vertical); }
  void N29Click() { Run(ImageCommand::Grayscale); }
  void N40Click() { Run(ImageCommand::Shadow); }
  void N34Click() { Run(ImageCommand::Sharp); }
  void N35Click() { Run(ImageCommand::Blur); }
  // Undo copy and caption, the chain, the commit; the Edit preview follows
  // where the command changes what it shows. False when it did not run.
  bool Run(ImageCommand command);

  // Several layers on the canvas (a decoration placed but not applied):
  // they are merged into layer 0, which stops answering the mouse, and the
  // last committed state becomes the undo copy. False, with a message and
  // nothing changed, when the merged picture would be too large.
  bool MergeDecoration();

  // --- "Resize" ----------------------------------------------------------------
  // The menu item, before the dialog shows: merges a decoration. False when
  // the dialog must not show.
  bool N37Click() { return MergeDecoration(); }
  // The dialog's fields. They hold unrounded values; the dialog shows them
  // rounded.
  double DW() const { return dw_; }
  double DH() const { return dh_; }
  double Ratio() const { return ratio_; }
  bool KeepProportions() const { return keep_; }
  void SetKeepProportions(bool on) { keep_ = on; }
  int FilterIndex() const { return filter_; }  // into kResizeFilters
  void SetFilterIndex(int index);
  // Each showing: the fields take layer 0's size and the ratio its
  // proportions.
  void ResizeFormActivate();
  // The user changed one field; the other follows when proportions are
  // kept. Neither writes back to the one that was changed.
  void DWChange(double value);
  void DHChange(double value);
  // OK: resamples to the rounded fields with the chosen filter, fits the
  // view, commits. A size that rounds below 1 or beyond the picture limits
  // is refused with a message and changes nothing. False when refused.
  bool ResizeOK();

  // --- "Auto Enhance" ----------------------------------------------------------
  // The menu item, before the dialog shows: merges a decoration.
  bool N20Click() { return MergeDecoration(); }
  // The six thumbnails of the canvas's current picture, each handed to
  // `ready` as soon as it is made, in grid order.
  void MakeThumbnails(const std::function<void(int index, IEBitmap&& thumb)>& ready) const;
  // OK with grid index `selected` (-1: none): the undo copy and caption are
  // taken even when the index changes nothing.
  void EnhanceOK(int selected);

 private:
  void Layer0Changed(bool refreshesEdit);
  // The chain for the document: a refusal is told to the user.
  Document::Chain Telling(std::function<std::string(LayerCanvas&)> work);

  Document& doc_;
  double dw_ = 0, dh_ = 0, ratio_ = 0;
  bool keep_ = true;
  int filter_ = 0;  // "Bilinear"
};

}  // namespace velmora
