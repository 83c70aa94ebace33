// The template library: the folders of pictures, masks and settings files
// that the decoration modes take their templates from, kept beside the
// program. This is the one place that knows the layout on disk:
//
//   Cards/<category>/N.jpg      a greeting card; N.jpg.jpeg is its mask
//   TempFrames/N.jpg            a picture frame; N.jpg.jpeg is its mask
//   Custom/N.jpg                a collage background; Custom/InMask/N.jpg is
//                               its mask, Custom/N.INI its photo window
//   Masks/*                     photo masks (any readable picture)
//   Decor/*                     clip art (any readable picture)
//   SFrames/N.bmp               frame tiles
//   Textures/*                  background textures (any readable picture)
//   Func/N.jpg                  the effects browser's samples
//
// Card, frame and collage masks are grey JPEG files of exactly their
// template's pixel size: white keeps the template, black is the photo
// window. The library is scanned once at start-up; a mode reads the
// template, its mask and its settings from disk again each time it uses
// them, so a file that went missing fails only when it is used.
//
// No widgets here: the grids are filled by DecorWidgets.h.
#pragma once

#include <string>
#include <vector>

#include "document/Listeners.h"
#include "document/files/ImageFile.h"
#include "imaging/IEBitmap.h"

namespace velmora {

// The template folders and what each lists.
enum class TemplateFolder { Cards, TempFrames, Custom, Masks, Decor, SFrames, Textures, Func };

// The folder's name ("TempFrames") and its listing pattern ("*.jpg"; "*.*"
// takes every readable picture).
const char* TemplateFolderName(TemplateFolder folder);
const char* TemplateFolderPattern(TemplateFolder folder);

// The category that opens first when it exists (all-purpose cards).
inline constexpr const char* kDefaultCardCategory = "Универсальные";

// Files of `folder` that match `pattern` ("*.ext" or "*.*"), as full paths.
// Only regular files are taken, hidden ones (a leading dot) are skipped,
// the extension is compared without regard to case, "*.*" takes only files
// the image reader can read, and names are sorted without regard to case
// (the order the shipped library is numbered in). A missing or unreadable
// folder lists nothing.
std::vector<std::string> ListTemplateFiles(const std::string& folder, const std::string& pattern);

// Subfolders of `cardsFolder` that are card categories: names without an
// extension and at least three characters long (characters, not bytes),
// hidden ones skipped, sorted as above. Names only.
std::vector<std::string> ListCardCategories(const std::string& cardsFolder);

// A collage's photo window in pixels of its background: left, top, width,
// height.
struct CollageWindow {
  static constexpr int kDefault = 55;
  int x0 = kDefault, y0 = kDefault, x1 = kDefault, y1 = kDefault;
  bool operator==(const CollageWindow&) const = default;
};

// An integer as the settings files write it: decimal with an optional
// sign, or hexadecimal after "0x" or "$". False for anything else
// (including values beyond int).
bool ParseTemplateInteger(const std::string& text, int& out);

// Reads x0, y0, x1, y1 of the section [Frame]; a missing file, section or
// key, or a value that is not an integer, gives 55. A width or height that
// is not positive also gives 55: a window of no size cannot hold a photo.
CollageWindow ReadCollageWindow(const std::string& iniPath);

// Companion paths of a template path.
std::string CardMaskPath(const std::string& templatePath);          // N.jpg -> N.jpg.jpeg
std::string CollageMaskPath(const std::string& libraryFolder,        // <lib>/Custom/InMask/N.jpg
                            const std::string& templatePath);
std::string CollageSettingsPath(const std::string& templatePath);    // N.jpg -> N.INI

// A template picture with its mask, as a mode composes them.
struct MaskedTemplate {
  IEBitmap picture;  // as read
  IEBitmap mask;     // as read (24-bit); its red channel is the alpha
};

// Reads a template and its mask (with the JPEG reader whatever the mask's
// extension). A mask whose pixel size differs from the template's is
// refused with a message naming both sizes, since the mask is read at the
// template's pixel positions. `out` is changed only on success.
IOResult LoadMaskedTemplate(const std::string& templatePath, const std::string& maskPath, MaskedTemplate& out);

class TemplateLibrary {
 public:
  // An empty library; Scan() lists nothing.
  TemplateLibrary() = default;
  explicit TemplateLibrary(std::string folder) : folder_(std::move(folder)) {}

  // The first of `candidates` that holds any template folder, else the
  // first candidate (whose grids then stay empty).
  static std::string FindFolder(const std::vector<std::string>& candidates);
  // Beside the program, else the folder `cmake --install` put it in.
  static std::string FindFolderFor(const std::string& exeFolder);

  const std::string& Folder() const { return folder_; }
  std::string FolderPath(TemplateFolder folder) const;

  // Lists the card categories and every folder, then tells the pages
  // (Scanned), which fill their grids; run once at start-up.
  void Scan();
  Listeners<> Scanned;

  // Card categories in page order, and the page that opens first: the one
  // named kDefaultCardCategory (exactly), else 0; -1 without categories.
  const std::vector<std::string>& Categories() const { return categories_; }
  int DefaultCategory() const;
  // The cards of category `index` (full paths); empty for a bad index.
  const std::vector<std::string>& CategoryTemplates(int index) const;
  // The listed files of a folder (Cards: empty, see CategoryTemplates).
  const std::vector<std::string>& Templates(TemplateFolder folder) const;

  // Where a template's mask lies: cards and frames beside it, collages in
  // Custom/InMask; empty for the other folders (they have none).
  std::string MaskPath(TemplateFolder folder, const std::string& templatePath) const;
  // A collage's photo window, read now from its N.INI.
  CollageWindow CollageSettings(const std::string& templatePath) const;
  // The template and its mask, checked (LoadMaskedTemplate).
  IOResult LoadWithMask(TemplateFolder folder, const std::string& templatePath, MaskedTemplate& out) const;

 private:
  void List();

  static constexpr int kFolderCount = 8;
  std::string folder_;
  std::vector<std::string> categories_;
  std::vector<std::vector<std::string>> cards_;
  std::vector<std::string> lists_[kFolderCount];
};

}  // namespace velmora
