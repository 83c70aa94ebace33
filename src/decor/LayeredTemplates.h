// Greeting cards, picture frames and collages: Preview lays the template
// over the photo, which the user then moves and resizes under it with the
// mouse; Apply merges the three layers into one picture of the template's
// size; Cancel shows the photo again. Apply does not commit: until the mode
// is left, another Preview or Cancel starts again from the photo as it was
// before any template.
#pragma once

#include <functional>
#include <string>

#include "decor/TemplateStack.h"
#include "document/Document.h"

namespace velmora {

// The handlers the three pages share.
class LayeredTemplates {
 public:
  static constexpr const char* kPlaceHint = "Using mouse change size and position of your photo. Next press Apply";
  static constexpr const char* kAppliedHint = "Now you may save or print the image";
  static constexpr const char* kSelectTemplate = "Please select a template.";
  static constexpr const char* kUndoName = "Effect";

  explicit LayeredTemplates(Document& doc) : doc_(doc) {}
  LayeredTemplates(const LayeredTemplates&) = delete;
  LayeredTemplates& operator=(const LayeredTemplates&) = delete;

  // Apply of the Cards, Picture Frames and Collage pages. The Undo item is
  // armed with the photo before any test, so it is armed even when there
  // is no preview to merge.
  void sButton11Click();
  // Cancel of the Cards and Picture Frames pages, and of the Collage page
  // (sButton19Click): the layers dropped, the photo shown.
  void sButton2Click() { doc_.CancelLayered(); }
  void sButton19Click() { doc_.CancelLayered(); }

 protected:
  // Reads `files` and lays them over the committed photo. `snapshot`: the
  // card and frame preview's first run commits layer 0 and keeps Undo
  // and Redo disabled while the preview is shown; the collage's leaves
  // both alone. Nothing changes when a file cannot be read.
  bool Preview(const TemplateFiles& files, bool snapshot);

  Document& doc_;
};

// The Cards page: a card chosen on one of the category pages.
class GreetingCards : public LayeredTemplates {
 public:
  explicit GreetingCards(Document& doc);
  ~GreetingCards();
  // Preview (SeCard, and a double-click in a category grid) with the
  // card the page has selected: empty when there is no category page, the
  // category is empty or nothing is selected.
  void k(const std::string& cardPath);
  // The mode's setup, for both card and frame modes: the card panel is
  // shown.
  std::function<void()> OnShowCardsPanel;
};

// The FTemp page: a frame of TempFrames, turned for a portrait photo.
class PictureFrames : public LayeredTemplates {
 public:
  explicit PictureFrames(Document& doc) : LayeredTemplates(doc) {}
  // "Use Portrait Frame", read at each Preview.
  bool portrait = false;
  // Preview (sButton10, and a double-click in MV1).
  void sButton10Click(const std::string& framePath);
};

// The Collage page: a background of Custom with one photo window.
class Collages : public LayeredTemplates {
 public:
  explicit Collages(Document& doc) : LayeredTemplates(doc) {}
  // Preview (sButton17, and a double-click in MV): the hint, then the
  // collage.
  void sButton17Click(const std::string& collagePath);
  void PlaceCollage(const std::string& collagePath);
};

}  // namespace velmora
