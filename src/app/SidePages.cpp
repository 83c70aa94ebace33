#include "app/SidePages.h"

#include "app/OpenPage.h"
#include "tools/EditPage.h"
#include "tools/EffectsPage.h"
#include "document/Document.h"

namespace velmora {

namespace {

// A mode whose tools are not in the program yet: an empty page of its name.
QWidget* EmptyPage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

}  // namespace

std::vector<QWidget*> BuildSidePages(const PageContext& c) {
  std::vector<QWidget*> pages = {
      new OpenPage(c),          // Open Photo
      new EditPage(c),          // Edit
      new EffectsPage(c),       // Filters
      EmptyPage("Cards"),       // Greeting Cards
      EmptyPage("FramesTab"),   // Picture Frames
      EmptyPage("FGen"),        // Frame Generator
      EmptyPage("Acc"),         // Accent
      EmptyPage("Collage"),     // Collages
      EmptyPage("Masks"),       // Masks
      EmptyPage("Bord"),        // Borders
      EmptyPage("Clips"),       // Clip Art
      EmptyPage("Capt"),        // Captions
  };
  return pages;
}

}  // namespace velmora
