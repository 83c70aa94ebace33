/*
 * Lists and locates the decoration templates on disk. Scan clears the lists, then List reads the
 * card categories, each category's cards and every other folder through ListTemplateFiles, and
 * Scanned then tells subscribers. ListTemplateFiles filters directory entries by pattern and sorts
 * them by name. The free functions derive a template's mask and settings paths, parse the collage
 * window from its settings file and load a template with its mask, checking that their sizes
 * agree. kFolders, indexed by the enum, ties each folder to its name and pattern.
 */
#include "decor/TemplateLibrary.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "document/Settings.h"

#ifndef VELMORA_INSTALLED_DATA_DIR
#define VELMORA_INSTALLED_DATA_DIR ""
#endif

namespace velmora {

namespace fs = std::filesystem;

namespace {

struct FolderInfo {
  const char* name;
  const char* pattern;
};

// Indexed by TemplateFolder.
constexpr FolderInfo kFolders[] = {
    {"Cards", "*.jpg"},   {"TempFrames", "*.jpg"}, {"Custom", "*.jpg"},   {"Masks", "*.*"},
    {"Decor", "*.*"},     {"SFrames", "*.bmp"},    {"Textures", "*.*"},   {"Func", "*.jpg"},
};

// The entries of kFolders must stay in the order of TemplateFolder, because the enum's value is
// the array index.
const FolderInfo& Info(TemplateFolder folder) { return kFolders[static_cast<int>(folder)]; }

// Byte-wise, ASCII-only case folding, which is enough for extensions such as JPG against jpg.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Names compare without regard to case, in Unicode (category names are
// Cyrillic as well as Latin); names that differ only in case keep a fixed
// order.
bool NameLess(const std::string& a, const std::string& b) {
  const int c = QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive);
  // The byte comparison breaks ties, so "a.jpg" and "A.jpg" always sort the same way and the
  // ordering stays strict for std::sort.
  return c != 0 ? c < 0 : a < b;
}

void SortNames(std::vector<std::string>& names) { std::sort(names.begin(), names.end(), NameLess); }

bool Hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// The entries of `folder` (names only) that are regular files, or
// directories when `directories`; nothing when the folder cannot be read.
std::vector<std::string> Entries(const std::string& folder, bool directories) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return names;
  // An error while advancing ends the listing with the names gathered so far.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (Hidden(name)) continue;
    std::error_code typeEc;
    const bool isDir = it->is_directory(typeEc);
    const bool isFile = it->is_regular_file(typeEc);
    // A symbolic link counts as what it points to, since these checks follow links.
    if (directories ? isDir : isFile) names.push_back(name);
  }
  return names;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
  // Example: "Photo.JPG" matches "*.jpg", but the mask "N.jpg.jpeg" does not, since only the last
  // extension counts; this keeps masks out of the card and frame lists.
  if (pattern == "*.*") return IsReadableExtension(LowerExtension(name));
  // "*.ext": the name's last extension is ext, in any case.
  const auto dot = name.rfind('.');
  // A name with no dot, or with only a leading one, has no extension.
  if (dot == std::string::npos || dot == 0) return false;
  return pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 &&
         EqualsNoCase(std::string_view(name).substr(dot + 1), std::string_view(pattern).substr(2));
}

// Characters of a UTF-8 name: every byte but the continuation bytes.
int CharacterCount(const std::string& utf8) {
  // Example: a three-letter Cyrillic name is six bytes, two per letter, but counts as 3.
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Join(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, and a trailing slash is not doubled.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SizeText(const IEBitmap& b) { return std::to_string(b.Width()) + " x " + std::to_string(b.Height()); }

const std::vector<std::string>& NoFiles() {
  static const std::vector<std::string> none;
  return none;
}

}  // namespace

const char* TemplateFolderName(TemplateFolder folder) { return Info(folder).name; }
const char* TemplateFolderPattern(TemplateFolder folder) { return Info(folder).pattern; }

std::vector<std::string> ListTemplateFiles(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  for (std::string& name : Entries(folder, false))
    if (MatchesPattern(name, pattern)) names.push_back(std::move(name));
  // Sorting the bare names before the folder is prefixed keeps the order independent of the
  // folder's path.
  SortNames(names);
  for (std::string& name : names) name = Join(folder, name);
  return names;
}

std::vector<std::string> ListCardCategories(const std::string& cardsFolder) {
  std::vector<std::string> names;
  for (std::string& name : Entries(cardsFolder, true)) {
    // "*.": a name with an extension is not a category; neither is one of
    // one or two characters.
    if (name.find('.') != std::string::npos) continue;
    if (CharacterCount(name) < 3) continue;
    names.push_back(std::move(name));
  }
  SortNames(names);
  return names;
}

bool ParseTemplateInteger(const std::string& text, int& out) {
  std::string_view s = text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // The sign is taken before the base prefix, so "-0x10" reads -16 and "$1F" reads 31. Trailing
  // '\r' was trimmed above for settings files with Windows line ends.
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  // from_chars would accept a second sign for a signed type, so "--5" or "0x-5" is refused here;
  // an empty digit string fails too.
  if (s.empty() || s.front() == '-' || s.front() == '+') return false;
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // Every remaining character must be a digit, so "12px" fails rather than reading 12.
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  if (negative) v = -v;
  // The range is checked after negation in long long, so "-2147483648" is accepted; a value beyond
  // long long has already failed as out of range.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(v);
  return true;
}

CollageWindow ReadCollageWindow(const std::string& iniPath) {
  IniFile ini;
  ini.Load(iniPath);  // a missing or unreadable file reads as empty: defaults
  CollageWindow w;
  // Only the width and height must be positive; x0 and y0 may be zero or negative. Example: "y1=0"
  // leaves y1 at 55.
  const auto read = [&ini](const char* key, int& value, bool positive) {
    int v = 0;
    if (ParseTemplateInteger(ini.ReadString("Frame", key, ""), v) && (!positive || v > 0)) value = v;
  };
  read("x0", w.x0, false);
  read("y0", w.y0, false);
  read("x1", w.x1, true);
  read("y1", w.y1, true);
  return w;
}

std::string CardMaskPath(const std::string& templatePath) { return templatePath + ".jpeg"; }

std::string CollageMaskPath(const std::string& libraryFolder, const std::string& templatePath) {
  return Join(Join(libraryFolder, "Custom/InMask"), FileName(templatePath));
}

std::string CollageSettingsPath(const std::string& templatePath) {
  const auto slash = templatePath.find_last_of('/');
  const auto dot = templatePath.rfind('.');
  // A dot right after the last slash starts a hidden name, not an extension, and a dot before that
  // slash belongs to a folder. So "a.b/N" gives "a.b/N.INI", and ".../Custom/N.jpg" gives
  // ".../Custom/N.INI".
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExt ? templatePath.substr(0, dot) : templatePath) + ".INI";
}

IOResult LoadMaskedTemplate(const std::string& templatePath, const std::string& maskPath, MaskedTemplate& out) {
  // Filled locally and moved into `out` only at the end, which is what leaves `out` untouched when
  // a read or the size check fails.
  MaskedTemplate t;
  if (IOResult r = ReadImage(templatePath, t.picture); !r) return r;
  if (IOResult r = ReadJPEG(maskPath, t.mask); !r) return r;
  if (t.mask.Width() != t.picture.Width() || t.mask.Height() != t.picture.Height())
    return IOResult::Fail(maskPath, "the mask is " + SizeText(t.mask) + " pixels but its template " +
                                        FileName(templatePath) + " is " + SizeText(t.picture) +
                                        "; a mask must have its template's size");
  out = std::move(t);
  return {};
}

// ---------------------------------------------------------------------------
// TemplateLibrary

std::string TemplateLibrary::FindFolder(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates) {
    // An empty candidate, such as an unset install directory, is skipped.
    if (c.empty()) continue;
    for (const FolderInfo& f : kFolders) {
      std::error_code ec;
      if (fs::is_directory(Join(c, f.name), ec)) return c;
    }
  }
  // Example: with candidates {exe folder, install folder} and neither holding a template folder,
  // the exe folder is returned.
  return candidates.empty() ? std::string() : candidates.front();
}

std::string TemplateLibrary::FindFolderFor(const std::string& exeFolder) {
  // The program's own folder is tried first, so a library beside it wins over an installed one.
  return FindFolder({exeFolder, VELMORA_INSTALLED_DATA_DIR});
}

std::string TemplateLibrary::FolderPath(TemplateFolder folder) const { return Join(folder_, Info(folder).name); }

void TemplateLibrary::Scan() {
  // Everything is cleared first, so a second scan replaces the lists rather than appending to
  // them.
  categories_.clear();
  cards_.clear();
  for (auto& list : lists_) list.clear();
  if (!folder_.empty()) List();
  // Notified even without a folder, so the grids are refilled, here emptied, either way.
  Scanned.Notify();
}

void TemplateLibrary::List() {
  const std::string cards = FolderPath(TemplateFolder::Cards);
  categories_ = ListCardCategories(cards);
  // cards_[i] holds the cards of categories_[i]; CategoryTemplates relies on this pairing of
  // indices.
  for (const std::string& category : categories_)
    cards_.push_back(ListTemplateFiles(Join(cards, category), TemplateFolderPattern(TemplateFolder::Cards)));
  for (int i = 0; i < kFolderCount; ++i) {
    const auto folder = static_cast<TemplateFolder>(i);
    // The Cards slot of lists_ stays empty, because cards are listed per category above.
    if (folder == TemplateFolder::Cards) continue;
    lists_[i] = ListTemplateFiles(FolderPath(folder), TemplateFolderPattern(folder));
  }
}

int TemplateLibrary::DefaultCategory() const {
  if (categories_.empty()) return -1;
  // An exact byte match: a category that differs only in case is not the default.
  const auto it = std::find(categories_.begin(), categories_.end(), kDefaultCardCategory);
  return it == categories_.end() ? 0 : static_cast<int>(it - categories_.begin());
}

const std::vector<std::string>& TemplateLibrary::CategoryTemplates(int index) const {
  // A function-local static empty list is returned by reference, so the reference stays valid for
  // a bad index.
  if (index < 0 || index >= static_cast<int>(cards_.size())) return NoFiles();
  return cards_[index];
}

const std::vector<std::string>& TemplateLibrary::Templates(TemplateFolder folder) const {
  return lists_[static_cast<int>(folder)];
}

std::string TemplateLibrary::MaskPath(TemplateFolder folder, const std::string& templatePath) const {
  switch (folder) {
    case TemplateFolder::Cards:
    case TemplateFolder::TempFrames: return CardMaskPath(templatePath);
    case TemplateFolder::Custom: return CollageMaskPath(folder_, templatePath);
    default: return {};
  }
}

CollageWindow TemplateLibrary::CollageSettings(const std::string& templatePath) const {
  return ReadCollageWindow(CollageSettingsPath(templatePath));
}

IOResult TemplateLibrary::LoadWithMask(TemplateFolder folder, const std::string& templatePath,
                                       MaskedTemplate& out) const {
  const std::string mask = MaskPath(folder, templatePath);
  // Folders without masks, such as Masks or Decor, fail with a message naming the folder rather
  // than trying to read an empty path.
  if (mask.empty()) return IOResult::Fail(templatePath, std::string("the templates of ") + Info(folder).name +
                                                            " have no mask");
  return LoadMaskedTemplate(templatePath, mask, out);
}

}  // namespace velmora
