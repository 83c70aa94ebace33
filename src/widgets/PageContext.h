// What every page of the side panel and every menu of tools is built with:
// the document it works on, the settings it may read or keep, the
// program's folder (templates, overlays) and the window its dialogs
// belong to.
#pragma once

#include <string>

class QWidget;

namespace velmora {

class Document;
class Settings;

struct PageContext {
  Document& doc;
  Settings& settings;
  std::string exeFolder;
  QWidget* window = nullptr;
};

}  // namespace velmora
