// --image: the commands of the editor's "Image" menu, by their captions.
#include <cmath>
#include <sstream>

#include "batch/Treatment.h"
#include "document/files/ImageFile.h"
#include "tools/ImageChains.h"

namespace velmora::batch {

namespace {

// Help text for --image; the Auto Enhance indices and the filter names are checked in code against
// kEnhanceCount and ResizeFilterIndex.
constexpr const char* kHelp =
    R"(  --image "CAPTION[ ARGS]"
                        run the "Image" menu's command CAPTION on the photo,
                        exactly as the editor does. Repeatable; runs in order
                        with the --op steps:
                          Mirror, Vertical, Grayscale, Shadow, Sharp,
                          Blur (radius round(width / 375))
                          "Resize W,H[,FILTER]"  W and H may have decimals
                              (rounded half to even); -1 for one of them
                              follows the photo's proportions; FILTER one of
                              Bilinear (default), Bicubic - optimal, Mitchell,
                              Hermite, Bell, Spline, None - fast
                          "Auto Enhance K"  K = 0 Source image, 1 Adjust
                              saturation, 2 Adjust white balance, 3 Adjust
                              histogram, 4 Adjust lightness, 5 Complex
                              enhancement
)";

// Trims only spaces at both ends; an empty or all-space string gives "".
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A finite number written whole, decimals allowed.
std::optional<double> ParseNumber(const std::string& text) {
  // The classic locale makes '.' the decimal point whatever the user's locale; the eof check
  // rejects trailing text such as "12px", and isfinite refuses infinite or NaN values.
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  std::istringstream in(t);
  in.imbue(std::locale::classic());
  double v = 0;
  if (!(in >> v) || !in.eof() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Treatment> ParseResize(const std::string& value, const std::string& args, std::string& error) {
  std::vector<std::string> parts;
  std::stringstream ss(args);
  // getline drops a final empty field, so a trailing comma is added back as an empty part:
  // "100,50," then has three parts, and its empty filter is judged rather than ignored.
  for (std::string p; std::getline(ss, p, ',');) parts.push_back(Trim(p));
  if (!args.empty() && args.back() == ',') parts.push_back({});
  // An empty argument text gives no parts at all and fails here, as does "W" on its own.
  if (parts.size() < 2 || parts.size() > 3) {
    error = "expected \"Resize W,H[,FILTER]\"";
    return std::nullopt;
  }
  const auto w = ParseNumber(parts[0]), h = ParseNumber(parts[1]);
  if (!w || !h) {
    error = "the size '" + parts[0] + "," + parts[1] + "' is not two numbers";
    return std::nullopt;
  }
  ResampleFilter filter = rfBilinear;
  if (parts.size() == 3) {
    const int i = ResizeFilterIndex(parts[2]);
    if (i < 0) {
      error = "unknown filter '" + parts[2] + "'";
      return std::nullopt;
    }
    filter = kResizeFilters[i].filter;
  }
  // Only exactly -1 means "follow the proportions"; any other value, negative or not, goes to
  // CheckResizeSize.
  const bool followW = *w == -1, followH = *h == -1;
  if (followW && followH) {
    error = "only one of W and H may be -1";
    return std::nullopt;
  }
  // What does not depend on the photo is judged now, as a usage error.
  if (!followW && !followH) {
    // With both sides fixed, both are checked now after rounding half to even: 100.5 becomes 100,
    // and 101.5 becomes 102.
    error = CheckResizeSize(RoundEven(*w), RoundEven(*h));
  } else {
    // When one side follows, only the given side can be checked now, paired with a side of 1,
    // because the other side depends on each photo.
    const double given = followW ? *h : *w;
    const int side = RoundEven(given);
    if (CheckResizeSize(side, 1) != "")
      error = std::string(followW ? "the height '" : "the width '") + parts[followW ? 1 : 0] + "' rounds to " +
              std::to_string(side) + ": it must be 1 to " + std::to_string(DefaultImageLimits().maxSide) + " pixels";
  }
  // error holds CheckResizeSize's message, or the message built above, when a check failed.
  if (!error.empty()) return std::nullopt;
  const double W = *w, H = *h;
  return Treatment{value, [W, H, filter](LayerCanvas& c) {
                     const IEBitmap& b = c.CurrentBitmap();
                     // As the dialog's fields with "Keep proportions".
                     const double ratio = static_cast<double>(b.Width()) / b.Height();
                     // Example: a 4000 x 3000 photo has ratio 4/3, so "Resize -1,600" gives w =
                     // 800, and "Resize 800,-1" gives h = 800 / (4/3) = 600.
                     const double w = W == -1 ? H * ratio : W;
                     const double h = H == -1 ? W / ratio : H;
                     return ResizeChain(c, RoundEven(w), RoundEven(h), filter);
                   }};
}

// Auto Enhance is matched first because its caption holds a space; every other caption ends at the
// first space, and the rest are its arguments.
std::optional<Treatment> ParseImage(const std::string& value, std::string& error) {
  const std::string v = Trim(value);
  constexpr std::string_view kEnhance = "Auto Enhance";
  if (v.rfind(kEnhance, 0) == 0) {
    const std::string arg = Trim(v.substr(kEnhance.size()));
    const auto k = ParseNumber(arg);
    // K must be whole, at least 0, below kEnhanceCount and written without a point, so "3" passes
    // while "3.0" and "-1" fail.
    if (!k || *k != std::floor(*k) || *k < 0 || *k >= kEnhanceCount || arg.find('.') != std::string::npos) {
      error = "expected \"Auto Enhance K\" with K a whole number 0.." + std::to_string(kEnhanceCount - 1);
      return std::nullopt;
    }
    const int index = static_cast<int>(*k);
    return Treatment{value, [index](LayerCanvas& c) { return EnhanceChain(c, index); }};
  }
  const auto space = v.find(' ');
  const std::string caption = v.substr(0, space);
  const std::string args = space == std::string::npos ? std::string() : Trim(v.substr(space + 1));
  // Resize parses its own arguments; every command from kImageCommands must come bare, so "Mirror
  // 2" is refused.
  if (caption == "Resize") return ParseResize(value, args, error);
  for (const ImageCommandInfo& info : kImageCommands) {
    if (caption != info.caption) continue;
    if (!args.empty()) {
      error = caption + " takes no arguments";
      return std::nullopt;
    }
    const ImageCommand command = info.command;
    return Treatment{value, [command](LayerCanvas& c) { return RunImageCommand(c, command); }};
  }
  error = "unknown command '" + caption +
          "' (Mirror, Vertical, Resize, Auto Enhance, Grayscale, Shadow, Sharp, Blur)";
  return std::nullopt;
}

}  // namespace

std::vector<ToolOption> ImageMenuOptions() { return {ToolOption{"--image", kHelp, ParseImage}}; }

}  // namespace velmora::batch
