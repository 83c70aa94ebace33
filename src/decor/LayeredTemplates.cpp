#include "decor/LayeredTemplates.h"

namespace velmora {

void LayeredTemplates::sButton11Click() {
  LayerCanvas& c = doc_.Imaga();
  if (c.LayerCount() < 3) {
    doc_.EnableUndo(kUndoName);
    doc_.UndoImage() = doc_.CommittedImage();
    doc_.UI().ShowMessage(kSelectTemplate, MessageKind::Information);
    return;
  }
  // ApplyDecoration arms Undo with the photo itself.
  IELayer& tpl = *c.Layer(c.LayerCount() - 1);
  const int opacity = tpl.Opacity;
  tpl.Opacity = 255;
  if (!doc_.ApplyDecoration(kUndoName)) {
    tpl.Opacity = opacity;
    doc_.UI().ShowMessage("The picture cannot be merged: it would be larger than the program can hold.",
                          MessageKind::Error);
    return;
  }
  doc_.SetGuidance(kAppliedHint);
}

bool LayeredTemplates::Preview(const TemplateFiles& files, bool snapshot) {
  if (files.picture.empty()) {
    doc_.UI().ShowMessage(kSelectTemplate, MessageKind::Information);
    return false;
  }
  // Everything is read before the canvas is touched: a missing or broken
  // file leaves the photo on screen and the committed photo as they were.
  ReadyTemplate t;
  if (std::string error = ReadTemplate(files, t); !error.empty()) {
    doc_.UI().ShowMessage(error, MessageKind::Error);
    return false;
  }
  if (snapshot) doc_.TakePreviewSnapshot();
  const IEBitmap& photo = doc_.CommittedImage();
  const PhotoPlace place = DefaultPlace(t, photo.Width(), photo.Height());
  BuildTemplateStack(doc_.Imaga(), photo, std::move(t), place);
  if (snapshot) doc_.SetGuidance(kPlaceHint);
  doc_.UI().ProcessPendingEvents();
  doc_.FitToWindow();
  if (snapshot) doc_.DisableHistory();
  return true;
}

namespace {
constexpr int kCardPanelModes[] = {mdGreetingCards, mdPictureFrames};
}

GreetingCards::GreetingCards(Document& doc) : LayeredTemplates(doc) {
  for (int mode : kCardPanelModes)
    doc.SetModeSetup(mode, [this] {
      if (OnShowCardsPanel) OnShowCardsPanel();
    });
}

// The logic may go before the document does: its setup must not stay behind.
GreetingCards::~GreetingCards() {
  for (int mode : kCardPanelModes) doc_.SetModeSetup(mode, nullptr);
}

void GreetingCards::k(const std::string& cardPath) {
  Preview(TemplateFilesFor(TemplateFiles::kCard, cardPath), true);
}

void PictureFrames::sButton10Click(const std::string& framePath) {
  Preview(TemplateFilesFor(TemplateFiles::kFrame, framePath, portrait), true);
}

void Collages::sButton17Click(const std::string& collagePath) {
  doc_.SetGuidance(kPlaceHint);
  PlaceCollage(collagePath);
}

void Collages::PlaceCollage(const std::string& collagePath) {
  Preview(TemplateFilesFor(TemplateFiles::kCollage, collagePath), false);
}

}  // namespace velmora
