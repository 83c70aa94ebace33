/*
 * Creates the side panel's page widgets, one per mode in the mode selector's order, each given the
 * same PageContext.
 */
#include "app/SidePages.h"

#include "app/OpenPage.h"
#include "decor/AccentPage.h"
#include "decor/BordersPage.h"
#include "decor/CaptionsPage.h"
#include "decor/CardsPage.h"
#include "decor/ClipArtPage.h"
#include "decor/CollagePage.h"
#include "decor/FrameGeneratorPage.h"
#include "decor/FramesPage.h"
#include "decor/MasksPage.h"
#include "tools/EditPage.h"
#include "tools/EffectsPage.h"
#include "document/Document.h"

namespace velmora {

std::vector<QWidget*> BuildSidePages(const PageContext& c) {
  // The position in this list is the mode number, so inserting or moving an entry moves every
  // later page to another mode. The widgets are created without a parent, so whoever receives the
  // vector must give them one or delete them.
  std::vector<QWidget*> pages = {
      new OpenPage(c),          // Open Photo
      new EditPage(c),          // Edit
      new EffectsPage(c),       // Filters
      new CardsPage(c),         // Greeting Cards
      new FramesPage(c),        // Picture Frames
      new FrameGeneratorPage(c),  // Frame Generator
      new AccentPage(c),        // Accent
      new CollagePage(c),       // Collages
      new MasksPage(c),         // Masks
      new BordersPage(c),       // Borders
      new ClipArtPage(c),       // Clip Art
      new CaptionsPage(c),      // Captions
  };
  return pages;
}

}  // namespace velmora
