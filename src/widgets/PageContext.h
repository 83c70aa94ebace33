// What every page of the side panel and every menu of tools is built with:
// the document it works on, the settings it may read or keep, the
// program's folder (overlays), the window its dialogs belong to and the
// template library.
#pragma once

#include <string>

class QWidget;

namespace velmora {

class Document;
class Settings;
class TemplateLibrary;

struct PageContext {
  Document& doc;
  Settings& settings;
  std::string exeFolder;
  QWidget* window = nullptr;
  // Scanned once the window shows; pages fill their grids when it says so.
  TemplateLibrary* library = nullptr;
};

}  // namespace velmora
