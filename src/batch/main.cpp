// velmora-batch: one treatment applied to many photos, through the same
// processor as the editor.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/BatchOps.h"
#include "batch/PhotoRunner.h"
#include "batch/Signals.h"
#include "batch/Treatment.h"
#include "document/canvas/LayerCanvas.h"
#include "document/files/ImageFile.h"
#include "imaging/Color.h"
#include "imaging/ImageProc.h"

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::batch;

namespace {

// The general usage; --help prints each tool option's help after it, then kExitAndOperations and
// the operation names.
constexpr const char* kUsage =
    R"(Usage: velmora-batch [OPTIONS] INPUT... -o DEST
Applies one treatment to many photos.

  -o DEST               the output file (one INPUT), or an existing folder
                        (names kept, extension from --format)
  --format EXT          output format when DEST is a folder (jpg, png, ppm, ...);
                        default: the input's own format
  --op "NAME ARGS"      run operation NAME with its parameters in the order of
                        its signature, separated by commas:
                          --op "HSLvar 0,0,-50"  --op "Colorize 40,50,1.1"
                          --op ConvertToGray
                        Booleans true/false; colours as a decimal packed value
                        or a colour identifier ($00BBGGRR or a name such as
                        clWhite). Repeatable; runs in order.
  --select X1,Y1,X2,Y2  select that rectangle (bitmap pixels, X2 and Y2
                        excluded) before the operations
  --mask-depth 1|8      depth of the selection mask (default 1)
  --invert-selection    invert the selection made by --select
  --feather R           feather the selection made by --select with radius R
                        (R > 0, needs --mask-depth 8); after any inversion
  --layer FILE,X,Y[,OPACITY[,clip]]
                        put the picture FILE over the photo, its top-left
                        corner at X,Y (photo pixels, may be negative), with
                        OPACITY 0..255 (default 255) limiting its coverage and,
                        with "clip", cut at the photo's edges. Repeatable,
                        stacked in order. The layers are merged into the photo
                        before the selection and the operations: a layer past
                        the right or bottom edge (without clip) widens the
                        photo, the new area in the canvas background (light
                        grey); parts left of or above the photo are lost.
  --flatten COLOUR      compose a picture with transparency over COLOUR before
                        writing (PNG otherwise keeps its alpha channel; formats
                        without one always compose over white)
  --quality Q           JPEG quality 1..100, default 80
  --smooth S            JPEG smoothing 0..100, default 0
  --optimal             JPEG optimal Huffman coding
  --thumbnail           store a 160-pixel-wide thumbnail in JPEG and TIFF files,
                        as the editor's Save As does
  --strip               leave out the photo's metadata; by default JPEG, PNG,
                        TIFF and WebP outputs keep its EXIF data (date, camera,
                        place; orientation set to 1, the new size) and its
                        colour profile
  --quiet               no progress output
  -h, --help            this text
)";

// Begins with a newline and ends mid-line, because the operation names are printed right after it,
// separated by commas.
constexpr const char* kExitAndOperations = R"(
Exit status: 0 every photo written, 1 some photo failed, 2 bad usage.
Operations: )";

// A picture stacked over the photo.
struct LayerOption {
  // The picture's path as given; it may hold commas.
  std::string file;
  // Top-left corner in photo pixels; negative values are allowed.
  int x = 0, y = 0;
  // Kept within 0..255 by ParseLayerOption.
  int opacity = 255;
  // Set only by a trailing "clip" that comes after all three numbers.
  bool clip = false;
};

struct Options {
  std::vector<std::string> inputs;
  std::string dest;
  std::string format;
  // --op steps and tool steps share one list, so they run in the order they were written.
  std::vector<Treatment> steps;  // --op and the tools' options, in order
  // X1,Y1,X2,Y2 with X1 < X2 and Y1 < Y2; X2 and Y2 are excluded.
  std::optional<std::array<int, 4>> select;
  int maskDepth = 1;
  bool invertSelection = false;
  // Set only to a value above 0; the need for --select and --mask-depth 8 is checked after every
  // argument is read.
  std::optional<double> feather;
  std::vector<LayerOption> layers;
  // Used only when the picture to be written has an alpha channel.
  std::optional<Color> flatten;
  SaveParams save;
  bool strip = false;
  bool quiet = false;
};

// Every usage error ends the process with status 2, the "bad usage" status of the help text.
[[noreturn]] void UsageError(const std::string& message) {
  std::cerr << "velmora-batch: " << message << " (see --help)\n";
  std::exit(2);
}

// stol skips leading whitespace but must consume the rest, so "80%" fails; its exceptions for no
// digits or overflow become the same usage error.
int ParseIntOption(const std::string& opt, const std::string& value, int lo, int hi) {
  try {
    std::size_t used = 0;
    const long v = std::stol(value, &used);
    if (used == value.size() && v >= lo && v <= hi) return static_cast<int>(v);
  } catch (...) {
  }
  UsageError(opt + " '" + value + "': expected an integer " + std::to_string(lo) + ".." + std::to_string(hi));
}

// Like ParseIntOption but silent: nullopt for anything stoi does not read whole, values out of int
// range included.
std::optional<int> ParseInt(const std::string& text) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(text, &used);
    if (used == text.size()) return v;
  } catch (...) {
  }
  return std::nullopt;
}

// FILE,X,Y[,OPACITY[,clip]]. The numbers are taken from the end, so that a
// file name may hold commas.
LayerOption ParseLayerOption(const std::string& v) {
  // UsageError never returns; the return type only lets the call sites write `return fail(...)`.
  auto fail = [&](const std::string& why) -> LayerOption {
    UsageError("--layer '" + v + "': " + why);
  };
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const auto comma = v.find(',', start);
    parts.push_back(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  LayerOption l;
  // "clip" is recognised only with at least five parts, that is after FILE,X,Y,OPACITY; in
  // "a.png,1,2,clip" the word is taken as a failed number.
  l.clip = parts.size() >= 5 && parts.back() == "clip";
  if (l.clip) parts.pop_back();
  std::size_t numbers = 0;
  while (numbers < 3 && numbers + 1 < parts.size() && ParseInt(parts[parts.size() - 1 - numbers])) ++numbers;
  // Two numbers give X and Y; with clip, the opacity must be present as well.
  if (numbers < 2 || (l.clip && numbers < 3)) return fail("expected FILE,X,Y[,OPACITY[,clip]]");
  const std::size_t first = parts.size() - numbers;
  l.x = *ParseInt(parts[first]);
  l.y = *ParseInt(parts[first + 1]);
  if (numbers == 3) {
    l.opacity = *ParseInt(parts[first + 2]);
    if (l.opacity < 0 || l.opacity > 255) return fail("the opacity must be 0..255");
  }
  // The parts before the numbers are joined back with the commas that split them.
  for (std::size_t i = 0; i < first; ++i) {
    if (i) l.file += ',';
    l.file += parts[i];
  }
  if (l.file.empty()) return fail("no file given");
  return l;
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  // Moves i past the value, so the loop does not read it again as an option.
  auto needValue = [&](int& i) -> std::string {
    if (i + 1 >= argc) UsageError(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  bool onlyInputs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Anything not starting with '-', an empty argument, a lone "-" and everything after "--" are
    // inputs.
    if (onlyInputs || a.empty() || a[0] != '-' || a == "-") {
      o.inputs.push_back(a);
    } else if (a == "--") {
      onlyInputs = true;
    } else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      for (const ToolOption& t : ToolOptions()) std::cout << t.help;
      std::cout << kExitAndOperations;
      const char* sep = "";
      for (const auto& op : Operations()) {
        std::cout << sep << op.name;
        sep = ", ";
      }
      std::cout << "\n";
      std::exit(0);
    } else if (a == "-o") {
      o.dest = needValue(i);
    } else if (a == "--format") {
      // The value is prefixed with "x." so LowerExtension reads it as it reads a file name's
      // extension.
      o.format = LowerExtension("x." + needValue(i));
      // argv[i] is the value here, because needValue has already advanced i.
      if (!IsWritableExtension(o.format)) UsageError("--format '" + std::string(argv[i]) + "': not a writable format");
    } else if (a == "--op") {
      std::string error;
      auto call = ParseOperation(needValue(i), error);
      if (!call) UsageError("--op " + error);
      // The operation's own result is ignored, so an --op step always reports success.
      o.steps.push_back({call->text, [op = std::move(*call)](LayerCanvas& c) {
                           op.def->run(c.Proc(), op.args);
                           return std::string();
                         }});
    } else if (auto tool = std::find_if(ToolOptions().begin(), ToolOptions().end(),
                                        [&](const ToolOption& t) { return a == t.name; });
               tool != ToolOptions().end()) {
      // Tool options are matched by exact name against ToolOptions(); a flag option takes no
      // value, and its parser is given "".
      std::string error;
      const std::string value = tool->flag ? std::string() : needValue(i);
      auto step = tool->parse(value, error);
      if (!step) UsageError(tool->flag ? a + ": " + error : a + " '" + value + "': " + error);
      // A Treatment with an empty run only changes an earlier step, so it is not added to the
      // list.
      if (step->run) o.steps.push_back(std::move(*step));
    } else if (a == "--select") {
      const std::string v = needValue(i);
      std::array<int, 4> r{};
      int n = 0;
      std::size_t start = 0;
      bool ok = true;
      // Reads up to four comma-separated integers, each read whole by stoi. Example: "0,0,640,480"
      // gives r = {0,0,640,480}.
      while (ok && n < 4) {
        const auto comma = v.find(',', start);
        const std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        try {
          std::size_t used = 0;
          r[n++] = std::stoi(part, &used);
          ok = used == part.size();
        } catch (...) {
          ok = false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
        // A comma after the fourth number means there are extra parts, so the value is refused.
        if (n == 4) ok = false;
      }
      // Fewer than four numbers, or an empty or reversed rectangle, is a usage error; whether it
      // meets each photo is checked per photo in ProcessOne.
      if (!ok || n != 4 || r[0] >= r[2] || r[1] >= r[3])
        UsageError("--select '" + v + "': expected X1,Y1,X2,Y2 with X1 < X2 and Y1 < Y2");
      o.select = r;
    } else if (a == "--mask-depth") {
      const std::string v = needValue(i);
      if (v != "1" && v != "8") UsageError("--mask-depth '" + v + "': expected 1 or 8");
      o.maskDepth = v == "8" ? 8 : 1;
    } else if (a == "--invert-selection") {
      o.invertSelection = true;
    } else if (a == "--feather") {
      const std::string v = needValue(i);
      double r = 0;
      try {
        std::size_t used = 0;
        // A value read only in part, such as "2px", or one that throws leaves r at 0, which the
        // check below refuses.
        r = std::stod(v, &used);
        if (used != v.size()) r = 0;
      } catch (...) {
        r = 0;
      }
      // !(r > 0) also refuses NaN, and isfinite refuses infinity.
      if (!(r > 0) || !std::isfinite(r)) UsageError("--feather '" + v + "': expected a radius greater than 0");
      o.feather = r;
    } else if (a == "--layer") {
      o.layers.push_back(ParseLayerOption(needValue(i)));
    } else if (a == "--flatten") {
      const std::string v = needValue(i);
      o.flatten = ParseColorIdent(v);
      if (!o.flatten) UsageError("--flatten '" + v + "': expected a colour ($00BBGGRR, a decimal value or a name)");
    } else if (a == "--quality") {
      o.save.jpegQuality = ParseIntOption(a, needValue(i), 1, 100);
    } else if (a == "--smooth") {
      o.save.jpegSmooth = ParseIntOption(a, needValue(i), 0, 100);
    } else if (a == "--optimal") {
      o.save.jpegOptimal = true;
    } else if (a == "--thumbnail") {
      o.save.embedThumbnail = true;
    } else if (a == "--strip") {
      o.strip = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      UsageError("unknown option '" + a + "'");
    }
  }
  // These checks run after every argument is read, so options may come in any order around the
  // inputs and -o.
  if (o.inputs.empty()) UsageError("no input photo given");
  if (o.dest.empty()) UsageError("no destination given (-o DEST)");
  // Inversion and feathering act on --select's rectangle, so without one they are refused rather
  // than ignored.
  if ((o.invertSelection || o.feather) && !o.select)
    UsageError(std::string(o.feather ? "--feather" : "--invert-selection") + " needs a selection (--select)");
  if (o.feather && o.maskDepth != 8) UsageError("--feather needs an 8-bit selection (--mask-depth 8)");
  return o;
}

// Progress on stderr: one line per photo, with a bar while it is a terminal
// and photos go one at a time.
class ProgressLine {
 public:
  // The bar is drawn only when the caller asks for it and stderr is a terminal; otherwise only the
  // closing line is written.
  ProgressLine(bool quiet, std::string name, bool bar)
      : quiet_(quiet), tty_(bar && isatty(STDERR_FILENO)), name_(std::move(name)) {}
  void Update(int percent) {
    // Redraws only when the percentage changes, so repeated reports of the same value write
    // nothing.
    if (quiet_ || !tty_ || percent == last_) return;
    last_ = percent;
    // A 30-character bar: at 50%, 15 '#' are taken from the fixed string and 15 spaces pad the
    // rest.
    const int filled = std::clamp(percent, 0, 100) * 30 / 100;
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", name_.c_str(), filled, "##############################",
                 30 - filled, "", percent);
    std::fflush(stderr);
  }
  void Done(const std::string& outcome) {
    if (quiet_) return;
    // On a terminal, returns to the line start and clears the bar before the outcome is written
    // over it.
    if (tty_) std::fprintf(stderr, "\r\033[K");
    std::fprintf(stderr, "%s -> %s\n", name_.c_str(), outcome.c_str());
  }

 private:
  bool quiet_, tty_;
  std::string name_;
  int last_ = -1;
};

std::string SelectionText(const std::array<int, 4>& s) {
  return std::to_string(s[0]) + "," + std::to_string(s[1]) + "," + std::to_string(s[2]) + "," + std::to_string(s[3]);
}

// Reads, stacks, merges, treats and writes one photo on a canvas. Returns
// an error message or "".
std::string ProcessOne(const Options& o, const std::string& input, const std::string& output, PhotoSlot& slot,
                       bool bar) {
  LayerCanvas canvas;
  if (IOResult r = canvas.IO().LoadFromFile(input); !r) return r.message;
  // Cleared right after loading, so none of the input's metadata reaches the save.
  if (o.strip) canvas.IO().Metadata.Clear();
  // Reports the decoded size at once, before layers can widen the picture, so RunPhotos can weigh
  // further photos against this one's memory.
  slot.Loaded(canvas.CurrentBitmap().Width(), canvas.CurrentBitmap().Height());
  if (!o.layers.empty()) {
    for (const LayerOption& l : o.layers) {
      IEBitmap picture;
      if (IOResult r = ReadImage(l.file, picture); !r) return input + ": layer " + r.message;
      // Each picture becomes a new layer; its position, opacity and clipping are then set through
      // canvas.CurrentLayer().
      canvas.AddLayer(std::move(picture));
      IELayer& layer = canvas.CurrentLayer();
      layer.LayerX = l.x;
      layer.LayerY = l.y;
      layer.Opacity = l.opacity;
      layer.ClipToBase = l.clip;
    }
    if (!canvas.MergeAllLayers())
      return input + ": the layers cannot be merged: the result would exceed " +
             std::to_string(DefaultImageLimits().maxSide) + " pixels a side, " +
             std::to_string(DefaultImageLimits().maxPixels / 1'000'000) + " megapixels or the memory";
  }
  // The size after merging, which layers may have widened, is what the selection is checked
  // against.
  const int w = canvas.CurrentBitmap().Width(), h = canvas.CurrentBitmap().Height();
  if (o.select) {
    const auto& s = *o.select;
    const std::string size = std::to_string(w) + " x " + std::to_string(h) + " picture";
    // Fails only when the rectangle lies wholly outside: on a 100 x 80 picture, 120,0,200,50 fails
    // because 120 >= 100, while 50,40,200,90 is kept.
    if (s[0] >= w || s[1] >= h || s[2] <= 0 || s[3] <= 0)
      return input + ": the selection " + SelectionText(s) + " lies outside the " + size;
    // The mask depth is set before the rectangle is selected.
    canvas.SelectionMaskDepth(o.maskDepth);
    canvas.SelectRect(s[0], s[1], s[2], s[3]);
    if (o.invertSelection) canvas.InvertSelection();
    if (o.feather) canvas.FeatherSelection(*o.feather);
    // When nothing stays selected, the photo fails instead of being treated without a selection.
    if (!canvas.HasSelection())
      return input + ": inverting the selection " + SelectionText(s) + " leaves nothing of the " + size;
  }
  ImageProc& proc = canvas.Proc();
  proc.AutoUndo = false;  // nothing to undo on the command line
  ProgressLine progress(o.quiet, input, bar);
  // The callback refers to progress, a local that lives as long as the canvas does, until this
  // function returns.
  canvas.OnProgress = [&](int p) { progress.Update(p); };
  // Steps run in command-line order; the first that fails stops the photo, and it is not written.
  for (const Treatment& step : o.steps) {
    if (std::string error = step.run(canvas); !error.empty()) {
      progress.Done("failed");
      return input + ": " + step.text + ": " + error;
    }
  }
  // Layers the tools left (clips) are merged into the photo, as Apply does.
  if (canvas.LayerCount() > 1 && !canvas.MergeAllLayers()) {
    progress.Done("failed");
    return input + ": the clips cannot be merged: the result would be too large";
  }
  IEBitmap& bmp = canvas.CurrentBitmap();
  // With --flatten, transparency is composed over the given colour; without it, the save handles
  // alpha as the help text describes.
  if (o.flatten && bmp.HasAlphaChannel()) bmp.RemoveAlphaChannel(true, *o.flatten);
  // The same save parameters go to every photo.
  canvas.IO().Params = o.save;
  if (IOResult r = canvas.IO().SaveToFile(output); !r) {
    progress.Done("failed");
    return r.message;
  }
  progress.Done(output);
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // Installed before anything is written, so an interrupt can remove a partly written temporary
  // file.
  InstallSignalHandlers();
  const Options o = ParseArguments(argc, argv);
  std::error_code ec;
  // The error_code form makes a missing or unreadable destination count as not a folder instead of
  // throwing.
  const bool destIsFolder = fs::is_directory(o.dest, ec);
  if (o.inputs.size() > 1 && !destIsFolder)
    UsageError("-o '" + o.dest + "' must be an existing folder when several photos are given");
  // A file destination must have a writable extension of its own; with a folder, each input's
  // format is checked below.
  if (!destIsFolder && !IsWritableExtension(LowerExtension(o.dest)))
    UsageError("-o '" + o.dest + "': unknown output format '" + LowerExtension(o.dest) + "'");

  // Each photo's failure, in the order of the inputs; one whole line each
  // on stderr as it happens.
  std::vector<std::string> errors(o.inputs.size());
  // errors is indexed by input, so workers write separate entries, and the summary keeps input
  // order whatever order the photos finish in.
  auto fail = [&](std::size_t i, const std::string& error) {
    errors[i] = error;
    std::cerr << ("velmora-batch: " + error + "\n");
  };
  std::vector<std::size_t> jobs;  // the inputs to treat
  std::vector<std::string> jobOutputs;
  std::map<std::string, std::string> outputs;  // output -> the input it came from
  for (std::size_t i = 0; i < o.inputs.size(); ++i) {
    const std::string& input = o.inputs[i];
    std::string output = o.dest;
    if (destIsFolder) {
      // Without --format the input's own extension is used, so an input in a format that cannot be
      // written fails on its own without stopping the rest.
      std::string ext = o.format.empty() ? LowerExtension(input) : o.format;
      if (!IsWritableExtension(ext)) {
        fail(i, input + ": cannot write '" + ext + "' files; choose one with --format");
        continue;
      }
      // The output is DEST/stem.ext: "in/a.png" with --format jpg gives "DEST/a.jpg".
      output = (fs::path(o.dest) / fs::path(input).stem()).string() + "." + ext;
    }
    // Two inputs with the same stem, such as a.png and a.jpg under --format png, would write the
    // same file; the later one fails and the first keeps the name.
    if (auto [it, inserted] = outputs.emplace(output, input); !inserted) {
      fail(i, input + ": would overwrite " + output + ", written from " + it->second);
      continue;
    }
    // jobs and jobOutputs stay parallel: entry j of each belongs to the same photo.
    jobs.push_back(i);
    jobOutputs.push_back(output);
  }
  // Workers are counted over the photos actually to be treated, not over all inputs.
  const int workers = PhotoWorkers(static_cast<int>(jobs.size()));
  // Before any photo is decoded, each one is assumed to be as large as the image limits allow.
  const std::size_t largest = PhotoFootprint(DefaultImageLimits().maxPixels);
  RunPhotos(static_cast<int>(jobs.size()), workers, PhotoMemoryBudget(), largest, [&](int j, PhotoSlot& slot) {
    // The per-photo bar is drawn only with one worker, since bars from concurrent photos would
    // overwrite each other on one line.
    const std::string error = ProcessOne(o, o.inputs[jobs[j]], jobOutputs[j], slot, workers == 1);
    if (!error.empty()) fail(jobs[j], error);
  });
  std::vector<std::string> failures;
  for (const std::string& e : errors)
    if (!e.empty()) failures.push_back(e);
  if (!failures.empty()) {
    // With a single input its error is already printed, so the summary is written only for several
    // inputs.
    if (o.inputs.size() > 1) {
      std::cerr << "velmora-batch: " << failures.size() << " of " << o.inputs.size() << " photos failed:\n";
      for (const auto& f : failures) std::cerr << "  " << f << "\n";
    }
    // Exit status 1 when any photo failed, those refused before processing included.
    return 1;
  }
  return 0;
}
