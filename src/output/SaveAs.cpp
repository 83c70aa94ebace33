/*
 * Drives Save As. SaveDialog asks for a name and keeps the type it closed with. SaveCommands
 * builds the type list from SaveFormats, lets an extension typed in the name choose another listed
 * type, completes the name with the type's extension, asks before replacing a file and asks the
 * JPEG quality for JPEG. Sava.filterIndex is the state shared by SelectType, SelectedType, SaveAs
 * and Export.
 */
#include "output/SaveAs.h"

#include <sys/stat.h>

#include <algorithm>

#include "document/files/ImageFile.h"

namespace velmora {

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a broken symbolic link still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool MayReplace(UserInterface& ui, const std::string& chosen, const std::string& completed) {
  // Only a name changed by completion is checked here. Any answer other than Yes, Cancel included,
  // refuses the replacement.
  if (completed == chosen || !Exists(completed)) return true;
  // The wording of the file dialog's own question.
  return ui.AskYesNoCancel(BaseName(completed) + " already exists.\nDo you want to replace it?") == Answer::Yes;
}

std::string SaveDialog::Execute(UserInterface& ui) {
  int index = filterIndex;
  const std::string path = ui.GetSaveFileName(title, filters, index, fileName);
  // The dialog keeps the type it closed with, whatever the answer.
  if (index >= 0 && index < static_cast<int>(filters.size())) filterIndex = index;
  return path;
}

std::vector<const FormatInfo*> SaveCommands::Types() { return SaveFormats(); }

SaveCommands::SaveCommands(Document& doc) : doc_(&doc) {
  Sava.title = kTitle;
  Sava.filters = Filters();
  SelectType(kJpegType);
}

std::vector<FileFilter> SaveCommands::Filters() {
  std::vector<FileFilter> list;
  for (const FormatInfo* f : Types()) {
    FileFilter entry;
    std::string joined;
    for (const std::string& ext : f->extensions) {
      entry.patterns.push_back("*." + ext);
      // For extensions jpg and jpeg, the patterns are *.jpg and *.jpeg and the caption ends in
      // (*.jpg;*.jpeg).
      joined += (joined.empty() ? "" : ";") + entry.patterns.back();
    }
    entry.caption = f->saveName + " (" + joined + ")";
    list.push_back(std::move(entry));
  }
  return list;
}

bool SaveCommands::SelectType(int saveIndex) {
  const std::vector<const FormatInfo*> types = Types();
  for (std::size_t i = 0; i < types.size(); ++i)
    if (types[i]->saveIndex == saveIndex) {
      Sava.filterIndex = static_cast<int>(i);
      return true;
    }
  return false;
}

int SaveCommands::SelectedType() const {
  const std::vector<const FormatInfo*> types = Types();
  return Sava.filterIndex >= 0 && Sava.filterIndex < static_cast<int>(types.size())
             ? types[Sava.filterIndex]->saveIndex
             : 0;
}

std::string SaveCommands::CompleteFileName(const std::string& name, const std::string& lastFileName,
                                           const FormatInfo& selected) {
  // A name that already has a writable extension is kept as typed.
  if (IsWritableExtension(LowerExtension(name)) || selected.extensions.empty()) return name;
  const std::string last = LowerExtension(lastFileName);
  const auto& exts = selected.extensions;
  // The last file's extension is reused when the type allows it. For example, last name a.jpeg
  // with types jpg and jpeg turns b into b.jpeg; otherwise the type's first extension is used.
  const std::string ext = std::find(exts.begin(), exts.end(), last) != exts.end() ? last : exts.front();
  // "photo." takes the extension after its own dot.
  return name + (!name.empty() && name.back() == '.' ? "" : ".") + ext;
}

bool SaveCommands::SaveAs() {
  Document& doc = *doc_;
  UserInterface& ui = doc.UI();
  const std::vector<const FormatInfo*> types = Types();
  Sava.filters = Filters();
  const std::string chosen = Sava.Execute(ui);
  // A typed extension that names another type of the list chooses that
  // type: "x.png" with JPEG chosen is a PNG file, asked no JPEG quality.
  const std::string typedExt = LowerExtension(chosen);
  const int count = static_cast<int>(types.size());
  auto takes = [&](int i) {
    const auto& exts = types[i]->extensions;
    return std::find(exts.begin(), exts.end(), typedExt) != exts.end();
  };
  // When the chosen type already takes the typed extension, it is kept, even if an earlier type in
  // the list takes it too.
  const bool chosenTakes = Sava.filterIndex >= 0 && Sava.filterIndex < count && takes(Sava.filterIndex);
  // An empty extension skips the search, and so does a chosen type that already takes it.
  for (int i = 0; i < count && !typedExt.empty() && !chosenTakes; ++i)
    if (takes(i)) {
      Sava.filterIndex = i;
      break;
    }

  bool written = false;
  if (!chosen.empty() && Sava.filterIndex >= 0 && Sava.filterIndex < static_cast<int>(types.size())) {
    const FormatInfo& type = *types[Sava.filterIndex];
    const std::string path = CompleteFileName(chosen, Sava.fileName, type);
    if (MayReplace(ui, chosen, path)) {
      CanvasIO& io = doc.Imaga().IO();
      io.Params.embedThumbnail = true;
      // The stored quality is set for every type, and for JPEG it is replaced by the answer below.
      io.Params.jpegQuality = quality_;
      if (type.saveIndex == kJpegType) {
        quality_ = std::clamp(ui.AskJpegQuality(quality_), kMinQuality, kMaxQuality);
        io.Params.jpegQuality = quality_;
      }
      // The current layer as it is: a decoration preview is never merged.
      const IOResult r = io.SaveToFile(path);
      if (!r) {
        // Nothing was saved: the close question must still ask.
        ui.ShowMessage(r.message, MessageKind::Error);
        return false;
      }
      // The completed path is stored, so its extension guides CompleteFileName next time.
      Sava.fileName = path;
      written = true;
    }
  }
  // A cancelled dialog or a refused replacement also clears the modified flag; only a failed write
  // returns before this line.
  doc.SetImageModified(false);
  return written;
}

bool SaveCommands::Export(int saveIndex) {
  if (!SelectType(saveIndex)) return false;
  return SaveAs();
}

}  // namespace velmora
