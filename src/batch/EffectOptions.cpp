// --effect "PAGE ARGS": a page of the Effects tab with its slider
// positions, run through the same chain as the window's Preview, so the
// sizes scale with the photo's width exactly as there.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/Treatment.h"
#include "tools/Effects.h"

namespace velmora::batch {

namespace {

using S = EffectsTab::Slider;

// The values actually enforced come from EffectsTab::kSliders in Position, not from the ranges
// written in this text.
constexpr const char* kHelp =
    R"(  --effect "PAGE ARGS"  a page of the Effects tab with its slider positions,
                        as the window's Preview runs it (repeatable, in order
                        with --op):
                          "Sepia SAT[,Stamp|Old Paper][,Scratch][,Dark Borders]"
                                                      SAT 10..90
                          "Colorize HUE,LIGHTNESS,SATURATION"
                                                      0..359, 1..200, 1..99
                          "Wave AMPLITUDE,WIDTH,PHASE" 1..30, 1..150, 0..359
                          "Watercolor BRUSH,SHARPNESS,SATURATION"
                                                      1..12, 1..100, -50..50
                          "Reduce Colors COUNT[,TINT]" COUNT 2..30; a TINT
                                                      (a colour as --op takes
                                                      it) is "Use Single Tint"
                                                      with that colour
                        The scratches come from M12.png beside velmora-batch;
                        without a readable one they are left out.
)";

// The folder of the running program, where the scratch overlay lies.
std::string ProgramFolder() {
  std::error_code ec;
  // On Linux /proc/self/exe links to the running executable, so its parent is the program's
  // folder; the error_code form keeps a failure from throwing.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current directory is used, so the overlay is then looked for
  // wherever the command was started.
  return ec ? std::string(".") : exe.parent_path().string();
}

// The arguments between commas, without the spaces around them.
std::vector<std::string> Arguments(const std::string& text) {
  // SplitCommas always gives at least one part, so an empty argument text yields one empty string,
  // and the callers rely on args[0] existing.
  std::vector<std::string> parts = SplitCommas(text);
  for (std::string& part : parts) {
    const auto first = part.find_first_not_of(' ');
    const auto last = part.find_last_not_of(' ');
    // Only spaces are trimmed, so " 40 " becomes "40"; an all-space part becomes empty, and
    // Position then reports it as not an integer.
    part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
  }
  return parts;
}

// A slider's position, checked against its range; nullopt with `error` set.
std::optional<int> Position(const std::string& text, S slider, std::string& error) {
  // The caption and min..max come from the Effects tab's own slider table, so the messages name
  // the slider as the window does.
  const auto& info = EffectsTab::kSliders[slider];
  const std::string range = std::to_string(info.min) + ".." + std::to_string(info.max);
  char* end = nullptr;
  // errno is cleared first because strtol only sets it on overflow; a stale ERANGE would otherwise
  // reject a good number.
  errno = 0;
  const long v = text.empty() ? 0 : std::strtol(text.c_str(), &end, 10);
  // The whole text must be consumed, so "40x" stops at 'x' and is rejected; an empty text is never
  // passed to strtol.
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    error = std::string(info.caption) + " '" + text + "' is not an integer (" + range + ")";
    return std::nullopt;
  }
  // The range check runs on the long value, so a number too large for an int is refused here,
  // before the cast.
  if (v < info.min || v > info.max) {
    error = std::string(info.caption) + " " + text + " is outside " + range;
    return std::nullopt;
  }
  return static_cast<int>(v);
}

// Positions for the page's sliders in order, exactly as many as given.
bool Positions(const std::vector<std::string>& args, std::initializer_list<S> sliders, std::vector<int>& out,
               std::string& error) {
  // The count must match exactly: "Wave 10,20" for three sliders fails before any number is read.
  if (args.size() != sliders.size()) {
    error = "expected " + std::to_string(sliders.size()) + " numbers separated by commas";
    return false;
  }
  std::size_t i = 0;
  for (S s : sliders) {
    // Values are checked in the order of `sliders`, and the first bad one stops the loop with its
    // message.
    auto v = Position(args[i++], s, error);
    if (!v) return false;
    out.push_back(*v);
  }
  return true;
}

// Finds the page by its caption at the start of the value, reads the positions that follow, and
// returns a Treatment whose run applies that page's chain to the canvas.
std::optional<Treatment> ParseEffect(const std::string& value, std::string& error) {
  int page = -1;
  std::string rest;
  for (int p = 0; p < EffectsTab::kPageCount; ++p) {
    const std::string caption = EffectsTab::kPageCaptions[p];
    // The caption must be followed by a space or end the value, so "Sepia" and "Sepia 40" match
    // the Sepia page but "Sepiax 40" matches no page.
    if (value.compare(0, caption.size(), caption) == 0 &&
        (value.size() == caption.size() || value[caption.size()] == ' ')) {
      page = p;
      // Skips the caption and its space; for a bare caption the start is clamped to the size,
      // which gives an empty rest.
      rest = value.substr(std::min(value.size(), caption.size() + 1));
      break;
    }
  }
  if (page < 0) {
    error = "expected a page: Sepia, Colorize, Wave, Watercolor or Reduce Colors";
    return std::nullopt;
  }
  const std::vector<std::string> args = Arguments(rest);
  std::vector<int> v;
  // Wraps a chain that reports nothing into a Treatment whose run always returns "".
  auto step = [&](std::function<void(LayerCanvas&)> run) {
    return Treatment{"--effect " + value, [run = std::move(run)](LayerCanvas& c) {
                       run(c);
                       return std::string();
                     }};
  };
  switch (page) {
    case EffectsTab::kSepia: {
      // The first argument is the saturation; any further ones are named extras, in any order.
      auto sat = Position(args[0], S::SepSat, error);
      if (!sat) return std::nullopt;
      SepiaSettings s;
      s.saturation = *sat;
      for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool stamp = a == "Stamp" || a == "Old Paper";
        // Each extra may be given only once, and Stamp and Old Paper share one field, so "Sepia
        // 40,Stamp,Old Paper" fails here because the stamp is already set.
        if ((stamp && s.stamp != SepiaSettings::kNoStamp) || (a == "Scratch" && s.scratch) ||
            (a == "Dark Borders" && s.darkBorders)) {
          error = "'" + a + "' given twice (Stamp and Old Paper exclude each other)";
          return std::nullopt;
        }
        if (a == "Stamp")
          s.stamp = SepiaSettings::kStamp;
        else if (a == "Old Paper")
          s.stamp = SepiaSettings::kOldPaper;
        else if (a == "Scratch")
          s.scratch = true;
        else if (a == "Dark Borders")
          s.darkBorders = true;
        else {
          error = "unknown sepia option '" + a + "' (Stamp, Old Paper, Scratch, Dark Borders)";
          return std::nullopt;
        }
      }
      // The overlay path is fixed when the option is parsed; whether the file can be read is left
      // to SepiaChain.
      const std::string overlay = ProgramFolder() + "/" + kScratchOverlayName;
      // Unlike the other pages, this chain can fail, and its false result becomes the step's error
      // message.
      return Treatment{"--effect " + value, [s, overlay](LayerCanvas& c) {
                         return SepiaChain(c, s, overlay) ? std::string()
                                                          : std::string("the layers could not be merged");
                       }};
    }
    case EffectsTab::kColorize:
      // Hue, lightness and saturation are read in that order, and the settings are built from v in
      // the same order.
      if (!Positions(args, {S::CHue, S::Liq, S::CSat}, v, error)) return std::nullopt;
      return step([s = ColorizeSettings{v[0], v[1], v[2]}](LayerCanvas& c) { ColorizeChain(c, s); });
    case EffectsTab::kWave:
      if (!Positions(args, {S::WAmp, S::WLen, S::WPhase}, v, error)) return std::nullopt;
      return step([s = WaveSettings{v[0], v[1], v[2]}](LayerCanvas& c) { WaveChain(c, s); });
    case EffectsTab::kWatercolor:
      if (!Positions(args, {S::AkvaSize, S::AquaSharp, S::AquaSat}, v, error)) return std::nullopt;
      return step([s = WatercolorSettings{v[0], v[1], v[2]}](LayerCanvas& c) { WatercolorChain(c, s); });
    // Any page not handled above takes COUNT and an optional TINT, so more than two arguments are
    // refused before the count is read.
    default: {
      if (args.size() > 2) {
        error = "expected COUNT[,TINT]";
        return std::nullopt;
      }
      auto count = Position(args[0], S::ColCount, error);
      if (!count) return std::nullopt;
      ReduceSettings s;
      s.count = *count;
      // A second argument turns on the single tint with that colour; without one, the tint fields
      // keep their defaults.
      if (args.size() == 2) {
        auto tint = ParseColorIdent(args[1]);
        if (!tint) {
          error = "tint '" + args[1] + "' is not a colour ($00BBGGRR, a decimal value or a name)";
          return std::nullopt;
        }
        s.singleTint = true;
        s.tint = *tint;
      }
      return step([s](LayerCanvas& c) { ReduceColorsChain(c, s); });
    }
  }
}

}  // namespace

std::vector<ToolOption> EffectOptions() { return {{"--effect", kHelp, ParseEffect}}; }

}  // namespace velmora::batch
