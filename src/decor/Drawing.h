// Drawing the decoration modes share on a 24-bit picture.
#pragma once

#include "imaging/IEBitmap.h"

namespace velmora {

// The outline of the rectangle from (x1, y1) to (x2, y2), x2 and y2
// excluded, one pixel wide, cut to the picture.
void OutlineRect(IEBitmap& b, int x1, int y1, int x2, int y2, IETriple c);

// The outlines of the rectangles (x1 + i, y1 + i, x2 - i, y2 - i) for
// i = 0 .. n: a line n + 1 pixels thick along the inside of the rectangle.
void ThickOutline(IEBitmap& b, int x1, int y1, int x2, int y2, int n, IETriple c);

// `tile` drawn unscaled over the whole of `target` from its top-left
// corner, the last row and column cut by the edges. A tile of no size
// draws nothing.
void TileTexture(const IEBitmap& tile, IEBitmap& target);

}  // namespace velmora
