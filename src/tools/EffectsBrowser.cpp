/*
 * Turns the browser's closing selection into the Auto Enhance dialog or a side-panel mode for the
 * document.
 */
#include "tools/EffectsBrowser.h"

namespace velmora {

void EffectsBrowser::HandOver(int cell) {
  if (cell >= 0 && cell < kCellCount && kCells[cell].mode == kAutoEnhance) {
    if (showAutoEnhance_) showAutoEnhance_();
    return;
  }
  if (cell >= 0 && cell < kCellCount)
    doc_.SetMode(kCells[cell].mode);
  else
    doc_.ModaChange();
}

}  // namespace velmora
