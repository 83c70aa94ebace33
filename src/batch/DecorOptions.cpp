// velmora-batch's options of the decoration modes.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "batch/Treatment.h"
#include "decor/Accent.h"
#include "decor/Borders.h"
#include "decor/ClipArt.h"
#include "decor/FrameGenerator.h"
#include "decor/Masks.h"
#include "decor/TemplateStack.h"
#include "imaging/Color.h"

namespace velmora::batch {

namespace {

// Parses --accent FILTER,WIDTH,MODE. The filter is an index, or else an exact caption from
// kFilters, and the mode is one of three lowercase words. Example: "Sepia,20,soft" gives Sepia's
// index, width 20 and a soft edge.
std::optional<Treatment> ParseAccent(const std::string& value, std::string& error) {
  const auto parts = SplitCommas(value);
  if (parts.size() != 3) {
    error = "expected FILTER,WIDTH,MODE";
    return std::nullopt;
  }
  AccentSettings s;
  if (!ParseIntIn(parts[0], 0, AccentSettings::kFilterCount - 1, s.filter)) {
    s.filter = -1;
    // Each caption is compared; a caption that is not in the list leaves -1, which is reported
    // below.
    for (int i = 0; i < AccentSettings::kFilterCount; ++i)
      if (parts[0] == AccentSettings::kFilters[i]) s.filter = i;
    if (s.filter < 0) {
      error = "unknown filter '" + parts[0] + "': give 0..10 or a caption such as \"Light Filter\"";
      return std::nullopt;
    }
  }
  if (!ParseIntIn(parts[1], 1, 100, s.width)) {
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
  // The settings are copied into the closure, and the treatment always reports success.
  return Treatment{"--accent " + value, [s](LayerCanvas& c) {
                     RunAccent(c, s);
                     return std::string();
                   }};
}

// Trailing "keep" and "shadow" words are removed from the end in any order. The next part from the
// end is WIDTH, and all parts before it, joined back with commas, are the tile's file name.
// Example: "a,b.png,10,shadow" gives tile "a,b.png", width 10 and an inner shadow.
std::optional<Treatment> ParseFrameGenerator(const std::string& value, std::string& error) {
  auto parts = SplitCommas(value);
  FrameSettings s;
  // Set off here so that only the "keep" word turns it on.
  s.keepProportions = false;
  // More than two parts must remain, so a tile literally named "keep" or "shadow" is still read as
  // TILE when only TILE and WIDTH are given.
  while (parts.size() > 2 && (parts.back() == "keep" || parts.back() == "shadow")) {
    (parts.back() == "keep" ? s.keepProportions : s.innerShadow) = true;
    parts.pop_back();
  }
  if (parts.size() < 2) {
    error = "expected TILE,WIDTH[,keep][,shadow]";
    return std::nullopt;
  }
  if (!ParseIntIn(parts.back(), 1, 25, s.width)) {
    error = "the width '" + parts.back() + "' must be 1..25";
    return std::nullopt;
  }
  parts.pop_back();
  std::string tile = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) tile += "," + parts[i];
  return Treatment{"--frame-generator " + value, [s, tile](LayerCanvas& c) { return RunFrameGenerator(c, tile, s); }};
}

// Only a single digit after the last comma is taken as STYLE; anything else there stays part of
// the file name. Example: "m.png,2" gives style 2, while "a,b.png" is one file name. A single
// digit outside the style range is an error rather than part of the name.
std::optional<Treatment> ParseMask(const std::string& value, std::string& error) {
  std::string file = value;
  int style = 0;
  if (const auto comma = value.rfind(','); comma != std::string::npos) {
    const std::string last = value.substr(comma + 1);
    if (last.size() == 1 && last[0] >= '0' && last[0] <= '9') {
      if (!ParseIntIn(last, 0, MaskStyle::kCount - 1, style)) {
        error = "the style '" + last + "' must be 0, 1 or 2";
        return std::nullopt;
      }
      file = value.substr(0, comma);
    }
  }
  if (file.empty()) {
    error = "expected FILE[,STYLE]";
    return std::nullopt;
  }
  return Treatment{"--mask " + value, [file, style](LayerCanvas& c) { return RunMask(c, file, style); }};
}

// While more than five parts remain, trailing "white" and "blur" words are stripped first, then
// one single-digit STYLE. The five required parts always survive.
std::optional<Treatment> ParseBorders(const std::string& value, std::string& error) {
  auto parts = SplitCommas(value);
  BorderSettings s;
  while (parts.size() > 5 && (parts.back() == "white" || parts.back() == "blur")) {
    (parts.back() == "white" ? s.whiteEdge : s.blurBackground) = true;
    parts.pop_back();
  }
  // The style must come before the words. In "...,FILL,white,1", "1" is taken as the style and
  // "white" stays joined to FILL, which then no longer reads as a colour.
  if (parts.size() > 5 && parts.back().size() == 1 && parts.back()[0] >= '0' && parts.back()[0] <= '9') {
    if (!ParseIntIn(parts.back(), 0, BorderSettings::kStyleCount - 1, s.style)) {
      error = "the style '" + parts.back() + "' must be 0, 1 or 2";
      return std::nullopt;
    }
    parts.pop_back();
  }
  if (parts.size() < 5) {
    error = "expected TOP,BOTTOM,RIGHT,LEFT,FILL[,STYLE][,white][,blur]";
    return std::nullopt;
  }
  // The first four parts fill the margins in the order top, bottom, right, left.
  int* margins[] = {&s.top, &s.bottom, &s.right, &s.left};
  for (int i = 0; i < 4; ++i)
    if (!ParseIntIn(parts[i], 5, 95, *margins[i])) {
      error = "the margin '" + parts[i] + "' must be 5..95";
      return std::nullopt;
    }
  // FILL is rejoined from every remaining part, so a texture path may contain commas.
  std::string fill = parts[4];
  for (std::size_t i = 5; i < parts.size(); ++i) fill += "," + parts[i];
  std::string texture;
  // A value that reads as a colour fills the margins with that colour; anything else is taken as a
  // texture file.
  if (auto colour = ParseColorIdent(fill)) {
    s.colour = *colour;
  } else {
    s.texture = true;
    texture = fill;
  }
  return Treatment{"--borders " + value,
                   [s, texture](LayerCanvas& c) { return RunBorders(c, s, texture); }};
}

// Parses --clip FILE,X,Y[,W,H[,TRANSPARENCY]]. Example: "a.png,10,20,100,50,128" gives position
// 10,20, size 100x50 and opacity 255 - 128 = 127.
std::optional<Treatment> ParseClip(const std::string& value, std::string& error) {
  auto parts = SplitCommas(value);
  // FILE may hold commas: the numbers are the last two, four or five parts.
  std::vector<int> numbers;
  // Integers are taken from the end, up to five, and at least one part is always left for FILE.
  while (parts.size() > 1 && numbers.size() < 5) {
    int n = 0;
    if (!ParseIntIn(parts.back(), -1000000, 1000000, n)) break;
    numbers.insert(numbers.begin(), n);
    parts.pop_back();
  }
  // Three numbers would give a width without a height, so they are rejected, as are one and more
  // than five.
  if (numbers.size() != 2 && numbers.size() != 4 && numbers.size() != 5) {
    error = "expected FILE,X,Y[,W,H[,TRANSPARENCY]]";
    return std::nullopt;
  }
  std::string file = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) file += "," + parts[i];
  const int x = numbers[0], y = numbers[1];
  // Width and height are 0 when omitted and are written to the layer as 0.
  const int w = numbers.size() >= 4 ? numbers[2] : 0, h = numbers.size() >= 4 ? numbers[3] : 0;
  if (numbers.size() >= 4 && (w < 1 || h < 1)) {
    error = "the clip's width and height must be at least 1";
    return std::nullopt;
  }
  const int transparency = numbers.size() == 5 ? numbers[4] : 0;
  if (numbers.size() == 5 && (transparency < 1 || transparency > 255)) {
    error = "the transparency '" + std::to_string(transparency) + "' must be 1..255";
    return std::nullopt;
  }
  return Treatment{"--clip " + value, [=](LayerCanvas& c) {
                     // AddClipLayer's error text is returned as the treatment's error. On success
                     // the new clip is the current layer, which then gets the position, size and
                     // opacity.
                     if (std::string e = AddClipLayer(c, file); !e.empty()) return e;
                     IELayer& layer = c.CurrentLayer();
                     layer.LayerX = x;
                     layer.LayerY = y;
                     layer.DisplayWidth = w;
                     layer.DisplayHeight = h;
                     // An omitted transparency is 0, which gives opacity 255 (opaque).
                     layer.Opacity = 255 - transparency;
                     return std::string();
                   }};
}

// --place belongs to a template option: the one given just before it, else
// the next one. The options are parsed one by one, so the link is made
// here, while the command line is read.
struct PlaceLink {
  // The rectangle of a --place; nullopt until a --place is linked to this template.
  std::optional<PhotoPlace> place;
  // Set once a template has taken this --place; its check treatment reports an error if it is
  // still false.
  bool taken = false;
};
// At most one of these is set at any time, because ParsePlace sets pending only when there is no
// lastTemplate.
struct PlaceLinks {
  std::shared_ptr<PlaceLink> lastTemplate;  // the last template option, while it has no --place
  std::shared_ptr<PlaceLink> pending;       // a --place waiting for the next template option
};
PlaceLinks& Links() {
  static PlaceLinks links;
  return links;
}

// Parses --card, --frame and --collage. It strips a ",portrait" suffix for frames only, and only
// when a file name precedes it. It then links the option with a --place: a waiting --place is
// taken now, and otherwise this template waits for the next one. Example: "--card a --card b
// --place P" gives P to b, since b replaced a as lastTemplate.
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
  // link->place is read when the treatment runs, not when the option is parsed, so a --place that
  // comes after this option still applies.
  return Treatment{std::string(option) + " " + value, [files, link](LayerCanvas& c) {
                     ReadyTemplate t;
                     if (std::string e = ReadTemplate(files, t); !e.empty()) return e;
                     // Layer 0's bitmap is moved out as the photo and becomes part of the template
                     // stack.
                     IEBitmap photo = std::move(c.Layer(0)->Bitmap);
                     const PhotoPlace place = link->place.value_or(DefaultPlace(t, photo.Width(), photo.Height()));
                     BuildTemplateStack(c, std::move(photo), std::move(t), place);
                     if (!MergeTemplateStack(c)) return std::string("the template and the photo cannot be merged");
                     return std::string();
                   }};
}

// Parses --place X,Y,W,H: four integers, with W and H at least 1 and X and Y allowed to be
// negative.
std::optional<Treatment> ParsePlace(const std::string& value, std::string& error) {
  const auto parts = SplitCommas(value);
  PhotoPlace p;
  if (parts.size() != 4 || !ParseIntIn(parts[0], -1'000'000, 1'000'000, p.x) ||
      !ParseIntIn(parts[1], -1'000'000, 1'000'000, p.y) || !ParseIntIn(parts[2], 1, 1'000'000, p.w) ||
      !ParseIntIn(parts[3], 1, 1'000'000, p.h)) {
    error = "expected X,Y,W,H in template pixels, W and H at least 1";
    return std::nullopt;
  }
  auto link = std::make_shared<PlaceLink>();
  link->place = p;
  PlaceLinks& links = Links();
  // The template just before this --place takes it first. With none, the --place waits for the
  // next template, and a second waiting --place is an error.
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
      {"--frame-generator",
       R"(  --frame-generator TILE,WIDTH[,keep][,shadow]
                        the Frame Generator: a frame built from the square
                        picture TILE around the photo, WIDTH 1..25 per cent of
                        its width; "keep" keeps the photo's proportions (the
                        frame then covers its outer rows), "shadow" adds an
                        inner shadow (not with "keep")
)",
       ParseFrameGenerator},
      {"--mask",
       R"(  --mask FILE[,STYLE]   the Masks mode: the grey picture FILE stretched over
                        the photo keeps it where white; STYLE 0 "Simple Mask"
                        (default), 1 "Mask With Shadow", 2 "Direct Shadow";
                        the result is flattened onto white
)",
       ParseMask},
      {"--borders",
       R"(  --borders TOP,BOTTOM,RIGHT,LEFT,FILL[,STYLE][,white][,blur]
                        the Borders mode: margins 5..95 (a quarter per cent of
                        the photo's width each), filled with the colour FILL
                        (as --op takes colours) or the tiled texture picture
                        FILL; STYLE 0 "Simple Borders", 1 "Right Shadow", 2
                        "Direct Shadow"; "white" adds a white edge to the
                        photo, "blur" blurs a texture
)",
       ParseBorders},
      {"--clip",
       R"(  --clip FILE,X,Y[,W,H[,TRANSPARENCY]]
                        the Clip Art mode: the picture FILE over the photo with
                        its top-left corner at X,Y, shown W x H (its own size
                        when omitted), TRANSPARENCY 1..255 as the slider's
                        position (opaque when omitted). Repeatable; the clips
                        are merged into the photo after the treatment
)",
       ParseClip},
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
