// velmora-batch's caption: --caption TEXT writes a caption as "Add New
// Caption" places it and OK renders it; the --caption-* options after it
// change that caption's look.
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "batch/Treatment.h"
#include "decor/Captions.h"

namespace velmora::batch {

namespace {

// One --caption and what later options changed in it. The *Given flags record which style fields
// the user set, so that RunCaption derives only the rest from the photo.
struct CaptionRun {
  std::string text;
  CaptionStyle style;
  bool sizeGiven = false;
  bool fontGiven = false;
  bool multiLine = false;
  bool boxGiven = false;
  // Left, top, right, bottom in pixels; only read when boxGiven is set.
  int box[4] = {0, 0, 0, 0};
};

// The caption the --caption-* options change: the last --caption given.
std::shared_ptr<CaptionRun>& LastCaption() {
  // The same object is held by the caption's treatment, so options parsed after --caption still
  // change it before it runs. A new --caption replaces it here, so later options reach only the
  // newest caption.
  static std::shared_ptr<CaptionRun> last;
  return last;
}

// Fonts need the font system of a GUI application; without a display the
// offscreen platform serves.
void EnsureFonts() {
  // The application below is a static, so after the first call an instance exists and the function
  // returns at once.
  if (QGuiApplication::instance()) return;
  // A platform that the user already set in QT_QPA_PLATFORM is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The font system's notes about the session (no runtime folder on a
  // server) are not the user's business; real warnings still show.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtDebugMsg || type == QtInfoMsg || msg.startsWith(QLatin1String("QStandardPaths:"))) return;
    std::fprintf(stderr, "velmora-batch: %s\n", msg.toLocal8Bit().constData());
  });
  // QGuiApplication keeps references to argc and argv, so both must outlive it; static storage
  // makes sure of that.
  static int argc = 1;
  static char name[] = "velmora-batch";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

// Position of the exact match of value in names, or -1 when there is none.
int IndexOf(const std::string& value, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (value == names[i]) return i;
  return -1;
}

std::string RunCaption(LayerCanvas& canvas, const CaptionRun& run) {
  EnsureFonts();
  IEBitmap& layer = canvas.CurrentBitmap();
  const int W = layer.Width(), H = layer.Height();
  CaptionStyle style = run.style;
  // Without --caption-size, the size comes from the layer width (round(W / 100) + 14 by the help
  // text, e.g. 24 for W = 1000), clamped to kMinSize..kMaxSize.
  if (!run.sizeGiven) style.size = std::clamp(NewCaptionSize(W), CaptionStyle::kMinSize, CaptionStyle::kMaxSize);
  if (!run.fontGiven) style.font = DefaultFontFamily(InstalledFontFamilies());
  TextObject o;
  PlaceNewCaption(o, W, H, run.multiLine ? TextKind::MultiLine : TextKind::SingleLine);
  // A given box replaces the one PlaceNewCaption chose; the comma operator sets all four sides.
  if (run.boxGiven) o.left = run.box[0], o.top = run.box[1], o.right = run.box[2], o.bottom = run.box[3];
  o.text = run.text;
  // Only for a multi-line caption, each two-character backslash-n is replaced by a real line
  // break, and the search goes on after it. "A\nB" becomes two lines; a single-line caption keeps
  // the characters as typed.
  if (run.multiLine)
    for (std::size_t at = o.text.find("\\n"); at != std::string::npos; at = o.text.find("\\n", at + 1))
      o.text.replace(at, 2, "\n");
  StyleTextObject(o, style);
  // The text is drawn into the current layer's pixels. The canvas is then repainted and told the
  // image changed, and the empty string reports success.
  FlattenObjects(layer, {o});
  canvas.Repaint();
  canvas.ImageChanged();
  return "";
}

std::optional<Treatment> ParseCaption(const std::string& value, std::string& error) {
  if (value.empty()) {
    error = "the caption's text is empty";
    return std::nullopt;
  }
  auto run = std::make_shared<CaptionRun>();
  run->text = value;
  // From here on, the --caption-* options change this caption.
  LastCaption() = run;
  return Treatment{"--caption " + value, [run](LayerCanvas& c) { return RunCaption(c, *run); }};
}

// An option that changes the last --caption: `apply` sets its field or
// says what is wrong with the value.
using Change = std::function<bool(CaptionRun&, const std::string& value, std::string& error)>;
// Turns a Change into an option parser. It fails without an earlier --caption; otherwise it
// applies the value to that caption and returns a default Treatment, because the change takes
// effect when the caption's own treatment runs.
std::function<std::optional<Treatment>(const std::string&, std::string&)> ChangeCaption(Change apply) {
  return [apply](const std::string& value, std::string& error) -> std::optional<Treatment> {
    if (!LastCaption()) {
      error = "give --caption TEXT first";
      return std::nullopt;
    }
    if (!apply(*LastCaption(), value, error)) return std::nullopt;
    return Treatment{};
  };
}

ToolOption ListOption(const char* name, const char* help, const char* const* names, int count,
                      int CaptionStyle::*field) {
  // The value may be one of names or its index 0..count-1. With the three style names, the error
  // reads "expected None, Bold or Italic": nothing before the first name, " or " before the last,
  // ", " between the others.
  return {name, help, ChangeCaption([=](CaptionRun& r, const std::string& v, std::string& error) {
            int i = IndexOf(v, names, count);
            if (i < 0 && !ParseIntIn(v, 0, count - 1, i)) {
              error = "expected ";
              for (int k = 0; k < count; ++k) error += (k ? k + 1 == count ? " or " : ", " : "") + std::string(names[k]);
              return false;
            }
            // field is a pointer to a member of CaptionStyle, so one helper serves style, shape
            // and position.
            r.style.*field = i;
            return true;
          })};
}

}  // namespace

std::vector<ToolOption> CaptionOptions() {
  return {
      {"--caption",
       R"(  --caption TEXT        the Captions mode: TEXT (UTF-8) written as "Add New
                        Caption" places it, in the box (0.1 W, 0.7 H, 0.9 W,
                        0.8 H), centred, size round(W / 100) + 14 points, in
                        Arial (or its metric twin), colour red 255, green 115,
                        blue 47; the --caption-* options after it change it:
  --caption-font NAME   an installed font family
  --caption-size N      the size in points, 8..800
  --caption-style S     None, Bold or Italic
  --caption-shape S     Linear, "Upper arc", "Lower arc" or Cosine (single line)
  --caption-align A     Left, Right, Center or Justify
  --caption-colour C    the text colour, as --op takes colours
  --caption-shadow      a soft shadow
  --caption-box X1,Y1,X2,Y2
                        the caption's box in pixels instead
  --caption-multiline   a text box that wraps its lines ("\n" in TEXT breaks)
)",
       ParseCaption},
      {"--caption-font", "", ChangeCaption([](CaptionRun& r, const std::string& v, std::string& error) {
         if (v.empty()) {
           error = "expected a font family";
           return false;
         }
         r.style.font = v;
         r.fontGiven = true;
         return true;
       })},
      {"--caption-size", "", ChangeCaption([](CaptionRun& r, const std::string& v, std::string& error) {
         // ParseIntIn writes straight into style.size; sizeGiven keeps RunCaption from replacing
         // that size.
         if (!ParseIntIn(v, CaptionStyle::kMinSize, CaptionStyle::kMaxSize, r.style.size)) {
           error = "expected a size of 8..800 points";
           return false;
         }
         r.sizeGiven = true;
         return true;
       })},
      ListOption("--caption-style", "", CaptionStyle::kStyles, 3, &CaptionStyle::style),
      ListOption("--caption-shape", "", CaptionStyle::kShapes, 4, &CaptionStyle::shape),
      ListOption("--caption-align", "", CaptionStyle::kPositions, 4, &CaptionStyle::position),
      {"--caption-colour", "", ChangeCaption([](CaptionRun& r, const std::string& v, std::string& error) {
         const auto c = ParseColorIdent(v);
         if (!c) {
           error = "expected a colour ($00BBGGRR, a decimal value or a name)";
           return false;
         }
         r.style.colour = *c;
         return true;
       })},
      {"--caption-shadow", "", ChangeCaption([](CaptionRun& r, const std::string&, std::string&) {
         r.style.shadow = true;
         return true;
       }),
       true},
      {"--caption-box", "", ChangeCaption([](CaptionRun& r, const std::string& v, std::string& error) {
         // The value must be exactly four comma-separated integers, each with an optional leading
         // minus. Example: "10,20,300,80" is accepted.
         int b[4];
         std::size_t start = 0;
         int n = 0;
         for (; n < 4; ++n) {
           const auto comma = v.find(',', start);
           const std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
           if (!ParseIntIn(part.size() && part[0] == '-' ? part.substr(1) : part, 0, 1000000, b[n])) break;
           if (part[0] == '-') b[n] = -b[n];
           // A comma must follow each of the first three numbers and none may follow the fourth.
           // "10,20,300" and "1,2,3,4,5" both set n to -1 and fail.
           if ((comma == std::string::npos) != (n == 3)) {
             n = -1;
             break;
           }
           start = comma + 1;
         }
         // The box must not be empty or inverted: X1 below X2 and Y1 below Y2.
         if (n != 4 || b[0] >= b[2] || b[1] >= b[3]) {
           error = "expected X1,Y1,X2,Y2 with X1 < X2 and Y1 < Y2";
           return false;
         }
         // The box is copied only once it is fully valid, so a rejected value leaves any earlier
         // box in place.
         std::copy(b, b + 4, r.box);
         r.boxGiven = true;
         return true;
       })},
      {"--caption-multiline", "", ChangeCaption([](CaptionRun& r, const std::string&, std::string&) {
         r.multiLine = true;
         return true;
       }),
       true},
  };
}

}  // namespace velmora::batch
