/*
 * Keeps an INI file as its text lines in IniFile, so a read finds the first matching section
 * header and the first matching key below it, and a write changes one line, inserts one, or
 * appends a section, leaving every other line as it was read. Settings::Load resets the values,
 * loads the lines into ini_ and translates the Base values it understands. Save writes the values
 * back into that same ini_, so Load must run first for unknown lines and unwritten keys to
 * survive. Save and SaveRecent both go through WriteFile, which retries in the user's config
 * folder on failure and then moves folder_ there.
 */
#include "document/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "document/RecentList.h"
#include "document/files/AtomicFile.h"
#include "document/files/RegularFile.h"

namespace velmora {

namespace {

// No settings file is anywhere near this; of a larger one only this much
// is read.
constexpr std::size_t kMaxIniFile = 1 << 20;

// Only spaces and tabs count as blanks; any other whitespace stays part of the text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Strings of different length never match; otherwise each byte is compared after std::tolower.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "[Name]" -> "Name"; false for any other line.
bool SectionName(std::string_view line, std::string_view& name) {
  line = Trim(line);
  // A header needs '[' and at least one more character. Text after the first ']' is ignored, so
  // "[Base] ; note" names Base, and "[]" names the empty section.
  if (line.size() < 2 || line.front() != '[') return false;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

// "Key=Value" -> key and value, trimmed; false for lines without '='.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  // The split is at the first '=', so a value may itself hold '=': "a = b=c" gives key "a" and
  // value "b=c".
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  // A line starting with ';' is a comment even when it holds '=', and "=x" has no key; FindKey
  // passes over both.
  return !key.empty() && key.front() != ';';
}

// A decimal integer with an optional sign, nothing else.
bool ParseInt(const std::string& text, int& out) {
  // Blanks around the number are allowed and one leading '+' is dropped. std::from_chars takes a
  // '-' itself, and the whole rest must be digits that fit in an int, so "12px" and "99999999999"
  // fail and leave out untouched.
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  int v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// IniFile

bool IniFile::Load(const std::string& path) {
  lines_.clear();
  newline_ = "\r\n";
  std::string content;
  bool truncated = false;
  if (!ReadRegularFile(path, kMaxIniFile, content, &truncated)) return false;
  // Of a file beyond the cap only its whole lines are kept: the keys among
  // them are still read, and writing the file back drops the rest.
  if (truncated) {
    // The cut falls after the last LF among the bytes read, so a line split by the cap is dropped;
    // with no LF at all nothing is kept.
    const std::size_t lastNewline = content.find_last_of('\n');
    content.resize(lastNewline == std::string::npos ? 0 : lastNewline + 1);
  }
  Parse(content);
  return true;
}

void IniFile::Parse(const std::string& content) {
  // Lines are split at LF only. One CR right before the LF is removed from the text, while a lone
  // CR stays inside its line.
  lines_.clear();
  newline_ = "\r\n";
  bool newlineSeen = false;
  std::size_t i = 0;
  while (i < content.size()) {
    std::size_t end = content.find('\n', i);
    const bool hasNewline = end != std::string::npos;
    if (!hasNewline) end = content.size();
    std::size_t textEnd = end;
    const bool cr = textEnd > i && content[textEnd - 1] == '\r';
    if (cr) --textEnd;
    // The file keeps the line ending it came with.
    if (hasNewline && !newlineSeen) {
      // Only the first line that ends in LF decides newline_; content with no LF at all keeps CR
      // LF.
      newline_ = cr ? "\r\n" : "\n";
      newlineSeen = true;
    }
    lines_.push_back({content.substr(i, textEnd - i)});
    // A last line without LF is still kept, and content ending in LF yields no empty line after
    // it. Serialize ends every line with newline_, the last one included.
    i = hasNewline ? end + 1 : end;
  }
}

std::string IniFile::Serialize() const {
  std::string out;
  for (const auto& l : lines_) {
    out += l.text;
    out += newline_;
  }
  return out;
}

bool IniFile::Save(const std::string& path, std::string& error) const {
  const std::string content = Serialize();
  return WriteFileAtomically(path, content.data(), content.size(), error);
}

int IniFile::FindSection(const std::string& section) const {
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    std::string_view name;
    // The first matching header wins; a second section of the same name is never read or written.
    if (SectionName(lines_[i].text, name) && EqualsNoCase(name, section)) return i;
  }
  return -1;
}

int IniFile::SectionEnd(int header) const {
  int i = header + 1;
  std::string_view name;
  while (i < static_cast<int>(lines_.size()) && !SectionName(lines_[i].text, name)) ++i;
  return i;
}

int IniFile::FindKey(int header, const std::string& key) const {
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    std::string_view k, v;
    // Only the first matching key in the section counts.
    if (KeyValue(lines_[i].text, k, v) && EqualsNoCase(k, key)) return i;
  }
  return -1;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  const int header = FindSection(section);
  if (header < 0) return fallback;
  const int line = FindKey(header, key);
  if (line < 0) return fallback;
  std::string_view k, v;
  // KeyValue already accepted this line in FindKey, so this call only recovers its trimmed value.
  KeyValue(lines_[line].text, k, v);
  return std::string(v);
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  int header = FindSection(section);
  // A new section goes after the last line, with no blank line before it and only this key in it;
  // later keys for it are inserted below by the path further down.
  if (header < 0) {
    lines_.push_back({"[" + section + "]"});
    lines_.push_back({key + "=" + value});
    return;
  }
  const int line = FindKey(header, key);
  if (line >= 0) {
    std::string_view k, v;
    KeyValue(lines_[line].text, k, v);
    // An unchanged value keeps its line exactly as it was written.
    if (v != value) lines_[line].text = std::string(k) + "=" + value;
    return;
  }
  // After the section's last non-blank line, so the blank line that
  // separates it from the next section stays in place.
  int insertAt = SectionEnd(header);
  while (insertAt > header + 1 && Trim(lines_[insertAt - 1].text).empty()) --insertAt;
  // With the lines "[Base]", "A=1", "", "[View]", SectionEnd gives 3, the blank line at 2 is
  // stepped over, and the new key lands at 2, ahead of the blank line.
  lines_.insert(lines_.begin() + insertAt, Line{key + "=" + value});
}

// ---------------------------------------------------------------------------
// Settings

Settings::Settings(std::string folder) : folder_(std::move(folder)) {}

// Assigning a fresh Settings first resets every value and empties ini_, keeping only the folder.
// The result of ini_.Load is ignored: a failed read leaves ini_ empty, and every key then reads as
// the empty string.
void Settings::Load() {
  *this = Settings(folder_);
  ini_.Load(FilePath());
  auto read = [this](const char* key) { return ini_.ReadString(kSection, key, ""); };

  const std::string window = read("Window");
  // Values are compared exactly, case included, so "max" leaves the window Normal.
  if (window == "Max") {
    Window = WindowState::Maximized;
    StartMaximized = true;
  } else if (window == "Custom") {
    int l, t, w, h;
    // If any of the four is missing or malformed, or the width or height is 0 or less, all four
    // are dropped: Width=0 leaves CustomGeometry false and the design size in place.
    if (ParseInt(read("Left"), l) && ParseInt(read("Top"), t) && ParseInt(read("Width"), w) &&
        ParseInt(read("Height"), h) && w > 0 && h > 0) {
      CustomGeometry = true;
      Left = l;
      Top = t;
      Width = w;
      Height = h;
    }
  }
  if (auto c = ParseColorIdent(read("Color"))) Background = *c;
  // Only "Left" picks the left panel and only "No" turns SaveProp off. Skinable stays Unset unless
  // it reads exactly Yes or No.
  Panel = read("Panel") == "Left" ? PanelSide::Left : PanelSide::Right;
  SaveProp = read("SaveProp") != "No";
  const std::string skinable = read("Skinable");
  if (skinable == "Yes")
    Skinable = SkinSupport::Enabled;
  else if (skinable == "No")
    Skinable = SkinSupport::Disabled;
  Skin = read("Skin");
}

bool Settings::Save(std::string& error) {
  // Each write lands in the lines held since Load. The order of the calls matters only for keys
  // that are new, since each new key goes after the last non-blank line of Base.
  auto write = [this](const char* key, const std::string& value) { ini_.WriteString(kSection, key, value); };
  switch (Window) {
    case WindowState::Maximized:
      write("Window", "Max");
      break;
    case WindowState::Normal:
      write("Window", "Custom");
      write("Left", std::to_string(Left));
      write("Top", std::to_string(Top));
      write("Width", std::to_string(Width));
      write("Height", std::to_string(Height));
      break;
    case WindowState::Minimized:
      break;
  }
  write("Color", FormatColorIdent(Background));
  write("Skin", Skin);
  write("Panel", Panel == PanelSide::Left ? "Left" : "Right");
  write("SaveProp", SaveProp ? "Yes" : "No");
  // Unset is written as Yes, so a file without the key gains Skinable=Yes at the first save.
  write("Skinable", Skinable == SkinSupport::Disabled ? "No" : "Yes");
  return WriteFile(kFileName, [this](const std::string& path, std::string& why) { return ini_.Save(path, why); },
                   error);
}

bool Settings::SaveRecent(const RecentList& recent, std::string& error) {
  return WriteFile(RecentList::kFileName,
                   [&recent](const std::string& path, std::string& why) { return recent.Save(path, why); }, error);
}

bool Settings::WriteFile(const char* name, const std::function<bool(const std::string&, std::string&)>& write,
                         std::string& error) {
  std::string why;
  const std::string first = folder_ + "/" + name;
  if (write(first, why)) return true;
  error = first + ": " + why;
  const std::string fallback = UserConfigFolder();
  // When folder_ already is the user folder, there is nothing else to try, and error names only
  // the first attempt.
  if (fallback == folder_) return false;
  std::error_code ec;
  // A failure to create the folder is not reported here; the write that follows then fails, and
  // its reason goes into error.
  std::filesystem::create_directories(fallback, ec);
  const std::string second = fallback + "/" + name;
  if (!write(second, why)) {
    error += "\n" + second + ": " + why;
    return false;
  }
  // Conf.ini and Recent.lst stay together, where the next start looks.
  folder_ = fallback;
  error.clear();
  return true;
}

std::string Settings::ConfigFolder(const std::string& exeFolder, const std::string& userFolder) {
  // access with W_OK checks the process's real user and group ids. An empty exeFolder always leads
  // to the user folder.
  if (!exeFolder.empty() && ::access(exeFolder.c_str(), W_OK) == 0) return exeFolder;
  std::error_code ec;
  // Creation errors are ignored; the folder is returned even when it could not be made, and the
  // first write there then fails.
  std::filesystem::create_directories(userFolder, ec);
  return userFolder;
}

std::string Settings::UserConfigFolder() {
  // An empty or relative XDG_CONFIG_HOME is skipped, as is an empty HOME; with neither, a folder
  // under /tmp is used.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/Velmora";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/Velmora";
  return "/tmp/Velmora";
}

}  // namespace velmora
