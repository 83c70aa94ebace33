#include "tools/EditTab.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velmora {

EditTab::EditTab(Document& doc) : doc_(doc) {
  doc_.SetModeSetup(mdEdit, [this] { EnterMode(); });
  layer0Replaced_ = doc_.Layer0Replaced.Add([this] {
    if (doc_.Mode() == mdEdit) RefreshEditPreview();
  });
  modeHandler_ = doc_.ModeHandlerStarts.Add([this](int mode) {
    if (mode == mdEdit || page_ != kCrop) return;
    doc_.Imaga().Deselect();
    doc_.Imaga().SetMouseInteract(0);
  });
}

void EditTab::Changed() {
  if (OnChanged) OnChanged();
}

void EditTab::SetPosition(Slider s, int value) {
  value = std::clamp(value, kSliders[s].min, kSliders[s].max);
  if (positions_[s] == value) return;
  positions_[s] = value;
  switch (s) {
    case EBrid:
    case ECont:
    case ESat:
      EBridChange();
      break;
    case EHue:
    case ELight:
      EHueChange();
      break;
    case ERed:
    case EGreen:
    case EBlue:
      ERedChange();
      break;
    case ALV:
      ALVChange();
      break;
  }
}

// Every slider starts again from the preview's one undo copy, so each
// shows its own page's adjustment alone.
void EditTab::EBridChange() {
  previewProc_.Undo();
  previewProc_.AdjustBrightnessContrastSaturation(positions_[EBrid], positions_[ECont], positions_[ESat]);
  Changed();
}

void EditTab::EHueChange() {
  previewProc_.Undo();
  previewProc_.HSLvar(positions_[EHue], 0, positions_[ELight]);
  Changed();
}

void EditTab::ERedChange() {
  previewProc_.Undo();
  previewProc_.IntensityRGBall(positions_[ERed], positions_[EGreen], positions_[EBlue]);
  Changed();
}

void EditTab::ALVChange() {
  previewProc_.Undo();
  // The preview is smoothed; its uncovered corners take its white ground.
  previewProc_.Rotate(true, 0, -positions_[ALV], clWhite);
  angleText_ = std::to_string(positions_[ALV]);
  Changed();
}

void EditTab::AngleChange(const std::string& text) {
  angleText_ = text;
  int value = 0;
  const char* end = text.data() + text.size();
  const char* first = text.data();
  if (first != end && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, end, value);
  if (ec != std::errc() || ptr != end || first == end) value = 0;
  SetPosition(ALV, value);
  Changed();
}

void EditTab::EditPanelChange(int page) {
  if (page < 0 || page >= kPageCount) return;
  page_ = page;
  LayerCanvas& c = doc_.Imaga();
  if (page != kCrop) {
    c.Deselect();
    c.SetMouseInteract(0);
  } else {
    c.SetMouseInteract(miSelect);
    const IEBitmap& photo = doc_.Layer0();
    // The inset comes from the width and is used on all four sides.
    const int inset = static_cast<int>(std::nearbyint(0.05 * photo.Width()));
    c.SelectRect(inset, inset, photo.Width() - inset, photo.Height() - inset);
    c.SetSelectionOptions(iesoAnimated | iesoSizeable | iesoMoveable | iesoMarkOuter);
    ApplyAspect();
  }
  Changed();
}

void EditTab::ApplyAspect() {
  if (props_ < 0 || props_ >= kAspectCount) return;  // no item chosen: the ratio stays
  const AspectItem& a = kAspects[props_];
  doc_.Imaga().SetSelectionAspectRatio(asPort_ ? a.portrait : a.landscape);
}

void EditTab::PropsChange(int index) {
  props_ = index;
  ApplyAspect();
}

void EditTab::AsPortClick(bool checked) {
  asPort_ = checked;
  ApplyAspect();
}

void EditTab::Apply() {
  doc_.ApplyAndCommit("Edit", [this](LayerCanvas& c) {
    ImageProc& proc = c.Proc();
    switch (page_) {
      case kBrightness:
        proc.AdjustBrightnessContrastSaturation(positions_[EBrid], positions_[ECont], positions_[ESat]);
        break;
      case kTint:
        proc.HSLvar(positions_[EHue], 0, positions_[ELight]);
        break;
      case kBalance:
        proc.IntensityRGBall(positions_[ERed], positions_[EGreen], positions_[EBlue]);
        break;
      case kRotate:
        // The applied turn is not smoothed; the corners take the canvas's
        // background.
        proc.Rotate(false, 2, -positions_[ALV], c.Background());
        break;
      case kCrop:
        doc_.EnableUndo("Crop");
        doc_.SaveUndo();
        proc.CropSel();
        c.Deselect();
        c.SetMouseInteract(0);
        c.Repaint();
        break;
    }
    // The preview and the sliders start again from the result; values
    // left on other pages' sliders are dropped.
    RefreshEditPreview();
    Reset();
    return true;
  });
  Changed();
}

void EditTab::Reset() {
  for (int s = 0; s < kSliderCount; ++s) SetPosition(static_cast<Slider>(s), 0);
  Changed();
}

void EditTab::RefreshFrom(const IEBitmap& source) {
  // Only the contrast lift is kept as the preview's undo copy: copies of
  // the full-size photo would never be read.
  if (source.Width() <= 0 || source.Height() <= 0) {
    preview_ = IEBitmap();
    previewProc_.ClearUndo();
    Changed();
    return;
  }
  previewProc_.AutoUndo = false;
  preview_ = source;
  previewProc_.Resample(kPreviewWidth, -1, rfLinear);
  previewProc_.AutoUndo = true;
  previewProc_.Contrast(1);
  Changed();
}

void EditTab::RefreshEditPreview() { RefreshFrom(doc_.Imaga().CurrentBitmap()); }

void EditTab::EnterMode() {
  Reset();
  RefreshFrom(doc_.Layer0());
  page_ = kBrightness;
  EditPanelChange(kBrightness);
}

}  // namespace velmora
