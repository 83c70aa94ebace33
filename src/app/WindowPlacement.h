// Where the main window may stand. The geometry in Conf.ini comes from
// another screen, another session or a hand edit: a window larger than the
// screen costs memory for nothing (and a huge one stalls the program), and
// one beside the screen cannot be reached at all.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace velmora {

// A window at `pos` of `size` made to fit within `available`: no larger
// than it, and moved inside it, keeping its place wherever it already
// fits. (Not a QRect: the right edge of such a rectangle may not fit an
// int.)
QRect FitToScreen(QPoint pos, QSize size, const QRect& available);

// Fitted as above to the available area of the screen under the window's
// centre, or else the primary screen's.
QRect FitToDesktop(QPoint pos, QSize size);

}  // namespace velmora
