// The Effects page's logic: five pages of photographic effects (sepia,
// colorize, wave, watercolor, colour reduction), each a fixed chain of
// operations over the canvas. Preview starts again from the committed image
// every time, so previews never pile up; Apply makes the result the new
// committed image, so effects combine by applying one after another.
//
// The chains are free functions over a LayerCanvas, so velmora-batch runs
// exactly what the window runs.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "document/Document.h"
#include "document/canvas/LayerCanvas.h"
#include "imaging/Color.h"

namespace velmora {

// --- The chains --------------------------------------------------------------

// The scratch overlay's file name, looked for in the program's folder.
inline constexpr const char* kScratchOverlayName = "M12.png";

struct SepiaSettings {
  enum Stamp { kNoStamp = 0, kStamp, kOldPaper };
  int saturation = 50;  // 10..90
  Stamp stamp = kNoStamp;
  bool scratch = false;
  bool darkBorders = false;
};
struct ColorizeSettings {
  int hue = 180;        // 0..359
  int lightness = 100;  // 1..200, percent of the luminosity factor
  int saturation = 50;  // 1..99
};
struct WaveSettings {
  int amplitude = 10;  // 1..30, per 800 pixels of width
  int width = 110;     // 1..150, per 800 pixels of width
  int phase = 100;     // 0..359
};
struct WatercolorSettings {
  int brush = 3;       // 1..12, per 800 pixels of width
  int sharpness = 20;  // 1..100
  int saturation = 0;  // -50..50
};
// Silver: its saturation is 0, so the single tint gives grey tones.
inline constexpr Color kDefaultTint = 0x00C0C0C0;
struct ReduceSettings {
  int count = 3;  // 2..30
  bool singleTint = false;
  Color tint = kDefaultTint;
};

// The sepia chain on the canvas's layer 0 (layer 0 must be current and the
// only layer). The scratches come from the picture at `overlayPath`, its
// dark parts letting white through; when it cannot be read the scratches
// are left out and the rest of the chain runs. False only when the layers
// could not be merged (the canvas is then back to one layer).
bool SepiaChain(LayerCanvas& c, const SepiaSettings& s, const std::string& overlayPath);
void ColorizeChain(LayerCanvas& c, const ColorizeSettings& s);
// The wave and the brush scale with the width of layer 0 (W / 800 per step).
void WaveChain(LayerCanvas& c, const WaveSettings& s);
void WatercolorChain(LayerCanvas& c, const WatercolorSettings& s);
void ReduceColorsChain(LayerCanvas& c, const ReduceSettings& s);

// The arguments the single tint gives Colorize: the tint's hue, saturation
// and lightness scaled to Colorize's ranges (lightness doubled, so a
// mid-grey tint keeps the brightness).
struct TintArguments {
  int hue;
  int saturation;
  double luminosity;
};
TintArguments SingleTintArguments(Color tint);

// --- The page's logic ----------------------------------------------------------

class EffectsTab {
 public:
  // The pages of Effecty, in order.
  enum Page { kSepia = 0, kColorize, kWave, kWatercolor, kReduceColors };
  static constexpr int kPageCount = 5;
  static constexpr const char* kPageCaptions[kPageCount] = {"Sepia", "Colorize", "Wave", "Watercolor",
                                                            "Reduce Colors"};

  // The track bars, with their page, range, default and caption.
  enum Slider { SepSat = 0, CHue, Liq, CSat, WAmp, WLen, WPhase, AkvaSize, AquaSharp, AquaSat, ColCount };
  static constexpr int kSliderCount = 11;
  struct SliderInfo {
    const char* name;
    Page page;
    int min, max, initial;
    const char* caption;
  };
  static constexpr SliderInfo kSliders[kSliderCount] = {
      {"SepSat", kSepia, 10, 90, 50, "Saturation"},       {"CHue", kColorize, 0, 359, 180, "Hue"},
      {"Liq", kColorize, 1, 200, 100, "Lightness"},       {"CSat", kColorize, 1, 99, 50, "Saturation"},
      {"WAmp", kWave, 1, 30, 10, "Amplitude"},            {"WLen", kWave, 1, 150, 110, "Width"},
      {"WPhase", kWave, 0, 359, 100, "Phase"},            {"AkvaSize", kWatercolor, 1, 12, 3, "Brush Size"},
      {"AquaSharp", kWatercolor, 1, 100, 20, "Sharpness"}, {"AquaSat", kWatercolor, -50, 50, 0, "Saturation"},
      {"ColCount", kReduceColors, 2, 30, 3, "Color Count"}};

  // The stamp radio buttons (sRadioButton1, Litos, OldNews) under "Stamp Effect".
  static constexpr const char* kStampCaptions[3] = {"No", "Stamp", "Old Paper"};
  static constexpr const char* kUndoName = "Filter";

  // `exeFolder`: where the scratch overlay lies.
  EffectsTab(Document& doc, std::string exeFolder);
  EffectsTab(const EffectsTab&) = delete;
  EffectsTab& operator=(const EffectsTab&) = delete;

  // --- State the page shows ---------------------------------------------------
  int PageIndex() const { return page_; }
  int Position(Slider s) const { return positions_[s]; }
  SepiaSettings::Stamp StampChoice() const { return stamp_; }
  bool Scratch() const { return scratch_; }
  bool DarkBorders() const { return darkBorders_; }
  bool Toner() const { return toner_; }
  Color TonColor() const { return tonColor_; }
  std::string OverlayPath() const;

  // --- Handlers ------------------------------------------------------------------
  void EffectyChange(int page);  // clamped to the pages
  void SetPosition(Slider s, int value);  // clamped to the range
  void SetStamp(SepiaSettings::Stamp stamp);
  void SetScratch(bool on);
  void SetDarkBorders(bool on);
  void SetToner(bool on);
  // "Choose Color": the colour dialog, starting from the present tint; a
  // cancelled dialog keeps it.
  void ChooseTonColor();
  void sButton6Click();  // "Preview"
  void sButton7Click();  // "Cancel"
  void sButton8Click();  // "Apply": "Undo Filter"

  // The chain of the page shown, with the present settings.
  Document::Chain PageChain() const;

  // The page reads the state again.
  std::function<void()> OnChanged;

 private:
  void Changed();

  Document& doc_;
  std::string exeFolder_;
  int page_ = kSepia;
  std::array<int, kSliderCount> positions_{};
  SepiaSettings::Stamp stamp_ = SepiaSettings::kNoStamp;
  bool scratch_ = false;
  bool darkBorders_ = false;
  bool toner_ = false;
  Color tonColor_ = kDefaultTint;
};

}  // namespace velmora
