// velmora-batch's options of the decoration modes.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "batch/Treatment.h"
#include "decor/Accent.h"
#include "decor/TemplateStack.h"

namespace velmora::batch {

namespace {

std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto comma = s.find(',', start);
    parts.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

bool ParseInt(const std::string& s, int lo, int hi, int& out) {
  if (s.empty() || s.size() > 9) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

std::optional<Treatment> ParseAccent(const std::string& value, std::string& error) {
  const auto parts = SplitCommas(value);
  if (parts.size() != 3) {
    error = "expected FILTER,WIDTH,MODE";
    return std::nullopt;
  }
  AccentSettings s;
  if (!ParseInt(parts[0], 0, AccentSettings::kFilterCount - 1, s.filter)) {
    s.filter = -1;
    for (int i = 0; i < AccentSettings::kFilterCount; ++i)
      if (parts[0] == AccentSettings::kFilters[i]) s.filter = i;
    if (s.filter < 0) {
      error = "unknown filter '" + parts[0] + "': give 0..10 or a caption such as \"Light Filter\"";
      return std::nullopt;
    }
  }
  if (!ParseInt(parts[1], 1, 100, s.width)) {
    error = "the width '" + parts[1] + "' must be 1..100";
    return std::nullopt;
  }
  if (parts[2] == "hard")
    s.edge = AccentSettings::kHard;
  else if (parts[2] == "white")
    s.edge = AccentSettings::kWhiteLine;
  else if (parts[2] == "soft")
    s.edge = AccentSettings::kSoft;
  else {
    error = "the mode '" + parts[2] + "' must be hard, white or soft";
    return std::nullopt;
  }
  return Treatment{"--accent " + value, [s](LayerCanvas& c) {
                     RunAccent(c, s);
                     return std::string();
                   }};
}

// --place belongs to a template option: the one given just before it, else
// the next one. The options are parsed one by one, so the link is made
// here, while the command line is read.
struct PlaceLink {
  std::optional<PhotoPlace> place;
  bool taken = false;
};
struct PlaceLinks {
  std::shared_ptr<PlaceLink> lastTemplate;  // the last template option, while it has no --place
  std::shared_ptr<PlaceLink> pending;       // a --place waiting for the next template option
};
PlaceLinks& Links() {
  static PlaceLinks links;
  return links;
}

std::optional<Treatment> ParseTemplate(const char* option, TemplateFiles::Kind kind, const std::string& value,
                                       std::string& error) {
  std::string file = value;
  bool portrait = false;
  if (kind == TemplateFiles::kFrame && file.size() > 9 && file.ends_with(",portrait")) {
    file.resize(file.size() - 9);
    portrait = true;
  }
  if (file.empty()) {
    error = "no template file given";
    return std::nullopt;
  }
  auto link = std::make_shared<PlaceLink>();
  PlaceLinks& links = Links();
  if (links.pending) {
    link->place = links.pending->place;
    links.pending->taken = true;
    links.pending.reset();
  } else {
    links.lastTemplate = link;
  }
  const TemplateFiles files = TemplateFilesFor(kind, file, portrait);
  return Treatment{std::string(option) + " " + value, [files, link](LayerCanvas& c) {
                     ReadyTemplate t;
                     if (std::string e = ReadTemplate(files, t); !e.empty()) return e;
                     IEBitmap photo = std::move(c.Layer(0)->Bitmap);
                     const PhotoPlace place = link->place.value_or(DefaultPlace(t, photo.Width(), photo.Height()));
                     BuildTemplateStack(c, std::move(photo), std::move(t), place);
                     if (!MergeTemplateStack(c)) return std::string("the template and the photo cannot be merged");
                     return std::string();
                   }};
}

std::optional<Treatment> ParsePlace(const std::string& value, std::string& error) {
  const auto parts = SplitCommas(value);
  PhotoPlace p;
  if (parts.size() != 4 || !ParseInt(parts[0], -1'000'000, 1'000'000, p.x) ||
      !ParseInt(parts[1], -1'000'000, 1'000'000, p.y) || !ParseInt(parts[2], 1, 1'000'000, p.w) ||
      !ParseInt(parts[3], 1, 1'000'000, p.h)) {
    error = "expected X,Y,W,H in template pixels, W and H at least 1";
    return std::nullopt;
  }
  auto link = std::make_shared<PlaceLink>();
  link->place = p;
  PlaceLinks& links = Links();
  if (links.lastTemplate) {
    links.lastTemplate->place = p;
    links.lastTemplate.reset();
    link->taken = true;
  } else if (links.pending) {
    error = "two --place options in a row; each belongs to one --card, --frame or --collage";
    return std::nullopt;
  } else {
    links.pending = link;
  }
  // Runs in order with the others; it only checks that a template took it.
  return Treatment{"--place " + value, [link](LayerCanvas&) {
                     return link->taken ? std::string()
                                        : std::string("needs a --card, --frame or --collage to place the photo in");
                   }};
}

}  // namespace

std::vector<ToolOption> DecorOptions() {
  return {
      {"--accent",
       R"(  --accent FILTER,WIDTH,MODE
                        the Accent mode: a band along the edges, WIDTH 1..100
                        (per cent of the width x 5), treated with FILTER (0..10
                        or its caption: "Light Filter", "High Light Filter",
                        "Dark Filter", "Blur", "Sepia", "Red Filter", "Blue
                        Filter", "Green Filter", "High Contrast", "Color Tint",
                        "Negative"), ending hard, in a white line (white) or
                        softly (soft)
)",
       ParseAccent},
      {"--card",
       R"(  --card FILE           put the photo into the greeting card FILE (its mask is
                        FILE.jpeg beside it): fitted to 90 % of the card,
                        centred, and merged; the result has the card's size
)",
       [](const std::string& v, std::string& e) { return ParseTemplate("--card", TemplateFiles::kCard, v, e); }},
      {"--frame",
       R"(  --frame FILE[,portrait]
                        put the photo into the picture frame FILE (mask
                        FILE.jpeg) as --card does; "portrait" turns frame and
                        mask a quarter turn first, for an upright photo
)",
       [](const std::string& v, std::string& e) { return ParseTemplate("--frame", TemplateFiles::kFrame, v, e); }},
      {"--collage",
       R"(  --collage FILE        put the photo into the collage FILE: its mask is
                        InMask/NAME in FILE's folder, its photo window the
                        [Frame] x0, y0, x1 (width), y1 (height) of FILE with
                        the extension .INI (55 each when missing); the photo
                        covers the window, centred on it
)",
       [](const std::string& v, std::string& e) { return ParseTemplate("--collage", TemplateFiles::kCollage, v, e); }},
      {"--place",
       R"(  --place X,Y,W,H       with --card, --frame or --collage (the one just
                        before it, else the next): the photo's rectangle in
                        template pixels instead of the default placement, as
                        dragging and resizing it in the window would give; W
                        and H at least 1, X and Y may be negative
)",
       ParsePlace},
  };
}

}  // namespace velmora::batch
