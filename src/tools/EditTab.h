// The Edit page's logic: five pages of sliders (Brightness, Tint, Balance,
// Rotate, Crop) whose effect shows at once on a small preview with a
// processor of its own, and Apply, which changes the photo in layer 0 and
// commits it. The photo on the canvas is never touched while sliders move.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "document/Document.h"
#include "imaging/IEBitmap.h"
#include "imaging/ImageProc.h"

namespace velmora {

class EditTab {
 public:
  // The pages of EditPanel.
  enum Page { kBrightness = 0, kTint, kBalance, kRotate, kCrop };
  static constexpr int kPageCount = 5;
  static constexpr const char* kPageCaptions[kPageCount] = {"Brightness", "Tint", "Balance", "Rotate", "Crop"};

  // The track bars, with their names and ranges.
  enum Slider { EBrid = 0, ECont, ESat, EHue, ELight, ERed, EGreen, EBlue, ALV };
  static constexpr int kSliderCount = 9;
  struct SliderInfo {
    const char* name;
    int min, max;
  };
  static constexpr SliderInfo kSliders[kSliderCount] = {
      {"EBrid", -100, 100}, {"ECont", -100, 100}, {"ESat", -100, 100},   {"EHue", -180, 180}, {"ELight", -100, 100},
      {"ERed", -250, 250},  {"EGreen", -250, 250}, {"EBlue", -250, 250}, {"ALV", -180, 180}};

  // The aspect ratios of Props, by item: landscape and portrait columns.
  struct AspectItem {
    const char* caption;
    double landscape, portrait;
  };
  static constexpr int kAspectCount = 8;
  static constexpr AspectItem kAspects[kAspectCount] = {
      {"Free", -1, -1},           {"Square", 1, 1},          {"Golden Mean", 0.618, 1.618},
      {"Photo 3 : 2", 0.667, 1.5}, {"Photo 5 : 3.5", 0.7, 1.43}, {"Photo 7 : 5", 0.714, 1.4},
      {"Standart monitor", 0.75, 1.34}, {"Wide-screen monitor", 0.5625, 1.78}};

  // The width the preview is reduced to.
  static constexpr int kPreviewWidth = 220;

  // Gives the document the Edit mode's setup, refreshes the preview
  // whenever layer 0 is replaced while the Edit mode is on, and takes the
  // crop rectangle away when another mode comes (it would limit that
  // mode's work to the rectangle).
  explicit EditTab(Document& doc);
  EditTab(const EditTab&) = delete;
  EditTab& operator=(const EditTab&) = delete;

  // --- State the page shows ----------------------------------------------------
  int Position(Slider s) const { return positions_[s]; }
  const std::string& AngleText() const { return angleText_; }
  int PageIndex() const { return page_; }
  int PropsIndex() const { return props_; }  // -1: no item chosen
  bool AsPort() const { return asPort_; }
  const IEBitmap& Preview() const { return preview_; }
  ImageProc& PreviewProc() { return previewProc_; }

  // --- Handlers ------------------------------------------------------------------
  // A track bar moved to `value` (clamped to its range); its handler runs
  // when the position changed, as a track bar's change event does.
  void SetPosition(Slider s, int value);
  void EBridChange();  // EBrid, ECont or ESat
  void EHueChange();   // EHue or ELight
  void ERedChange();   // ERed, EGreen or EBlue
  void ALVChange();
  // The text of the angle box changed: ALV follows (0 for what is not an
  // integer).
  void AngleChange(const std::string& text);
  void Rotate90Left() { SetPosition(ALV, -90); }   // " 90 left  "
  void Rotate90Right() { SetPosition(ALV, 90); }   // "90 right"
  // The user switched the page of EditPanel.
  void EditPanelChange(int page);
  void PropsChange(int index);
  void AsPortClick(bool checked);
  void Apply();  // "Apply"
  void Reset();  // "Reset"
  // The preview taken again from the canvas's current layer.
  void RefreshEditPreview();
  // The Edit mode's setup: Reset, the preview from layer 0, page 0.
  void EnterMode();

  // The page reads the state again (positions, angle text, page, preview).
  std::function<void()> OnChanged;

 private:
  void RefreshFrom(const IEBitmap& source);
  void ApplyAspect();
  void Changed();

  Document& doc_;
  std::array<int, kSliderCount> positions_{};
  std::string angleText_ = "0";
  int page_ = kBrightness;
  int props_ = -1;
  bool asPort_ = false;
  IEBitmap preview_;
  BitmapTarget previewTarget_{preview_};
  ImageProc previewProc_{previewTarget_};
  Subscription layer0Replaced_, modeHandler_;
};

}  // namespace velmora
