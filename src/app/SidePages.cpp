#include "app/SidePages.h"

#include "app/OpenPage.h"
#include "decor/AccentPage.h"
#include "decor/CaptionsPage.h"
#include "decor/FrameGeneratorPage.h"
#include "tools/EditPage.h"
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
      EmptyPage("EffectsTab"),  // Filters
      EmptyPage("Cards"),       // Greeting Cards
      EmptyPage("FramesTab"),   // Picture Frames
      new FrameGeneratorPage(c),  // Frame Generator
      new AccentPage(c),        // Accent
      EmptyPage("Collage"),     // Collages
      EmptyPage("Masks"),       // Masks
      EmptyPage("Bord"),        // Borders
      EmptyPage("Clips"),       // Clip Art
      new CaptionsPage(c),      // Captions
  };
  return pages;
}

}  // namespace velmora
