/*
 * Runs the Clip Art mode on the document's layer canvas. Layer 0 is the photo, which Add locks and
 * makes unselectable; each clip becomes a new layer that the mouse can move and resize. The
 * constructor installs a key handler on the canvas so Delete removes the current clip, and the
 * destructor clears that handler. Apply merges the clips through the document's decoration step,
 * and Cancel drops them through CancelLayered.
 */
#include "decor/ClipArt.h"

#include <Qt>

namespace velmora {

std::string AddClipLayer(LayerCanvas& canvas, const std::string& clipPath) {
  // An empty path means no clip was chosen, and that message is returned.
  if (clipPath.empty()) return ClipArt::kNoClip;
  // Read first: a clip that cannot be read leaves no empty layer behind.
  IEBitmap clip;
  if (IOResult r = ReadImage(clipPath, clip); !r) return r.message;
  canvas.AddLayer(std::move(clip));
  IELayer& layer = canvas.CurrentLayer();
  // The clip's box is shown so it can be grabbed for moving and sizing.
  layer.ShowBox = true;
  canvas.Repaint();
  return "";
}

ClipArt::ClipArt(Document& doc) : doc_(doc) {
  // The handler captures this, which is why the destructor clears it.
  doc_.Imaga().OnKeyDown = [this](int key, unsigned) { KeyDown(key); };
}

ClipArt::~ClipArt() { doc_.Imaga().OnKeyDown = nullptr; }

bool ClipArt::Add(const std::string& clipPath) {
  LayerCanvas& c = doc_.Imaga();
  c.SetMouseInteract(miMoveLayers | miResizeLayers);
  IELayer& base = *c.Layer(0);
  // The photo layer is locked and unselectable so that mouse moves and resizes reach only the
  // clips.
  base.Selectable = false;
  base.Locked = true;
  if (std::string error = AddClipLayer(c, clipPath); !error.empty()) {
    doc_.UI().ShowMessage(error, MessageKind::Error);
    return false;
  }
  // Clips can be resized freely, without keeping their aspect ratio.
  c.SetKeepLayerAspect(false);
  doc_.SetGuidance(kPlacing);
  return true;
}

void ClipArt::TransparencyChange(int position) {
  LayerCanvas& c = doc_.Imaga();
  // The slider fades clips, never the photo itself.
  if (c.CurrentLayerIndex() == 0) return;
  // For example, a position of 1 gives opacity 254, and 255 gives 0.
  c.CurrentLayer().Opacity = 255 - position;
  c.Repaint();
}

void ClipArt::Apply() {
  // With fewer than two layers there is only the photo and nothing to merge.
  if (doc_.Imaga().LayerCount() < 2) {
    doc_.UI().ShowMessage(kNoClip, MessageKind::Information);
    return;
  }
  if (!doc_.ApplyDecoration("Clip Art")) {
    doc_.UI().ShowMessage("The clips reach too far: the merged picture would be too large.", MessageKind::Error);
    return;
  }
  // The guidance is cleared only after a successful merge.
  doc_.SetGuidance("");
}

void ClipArt::Cancel() { doc_.CancelLayered(); }

void ClipArt::KeyDown(int key) {
  LayerCanvas& c = doc_.Imaga();
  // Acts only on Delete, only in the Clip Art mode, and never on the photo layer.
  if (key != Qt::Key_Delete || doc_.Mode() != mdClipArt || c.CurrentLayerIndex() == 0) return;
  c.RemoveLayer(c.CurrentLayerIndex());
  c.Repaint();
}

}  // namespace velmora
