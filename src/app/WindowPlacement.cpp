/*
 * Fits a saved window rectangle into a screen's available area: first the screen under the
 * window's centre, else the primary screen.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>

namespace velmora {

QRect FitToScreen(QPoint pos, QSize size, const QRect& available) {
  if (available.isEmpty()) return QRect(pos, size);
  // In 64 bits: the settings may hold any int.
  const long long w = std::clamp<long long>(size.width(), 1, available.width());
  const long long h = std::clamp<long long>(size.height(), 1, available.height());
  const long long x = std::clamp<long long>(pos.x(), available.x(), available.x() + available.width() - w);
  const long long y = std::clamp<long long>(pos.y(), available.y(), available.y() + available.height() - h);
  return QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

QRect FitToDesktop(QPoint pos, QSize size) {
  auto centre = [](int from, int length) {
    // pos plus half the length is summed in 64 bits and clamped into int, because it can overflow
    // int.
    return static_cast<int>(std::clamp<long long>(from + length / 2LL, INT_MIN, INT_MAX));
  };
  QScreen* screen = QGuiApplication::screenAt(QPoint(centre(pos.x(), size.width()), centre(pos.y(), size.height())));
  // A centre that lies off every screen falls back to the primary screen; with no screen at all,
  // the rectangle is returned unchanged.
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? FitToScreen(pos, size, screen->availableGeometry()) : QRect(pos, size);
}

}  // namespace velmora
