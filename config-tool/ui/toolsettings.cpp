/*
 * Keeps windows on the screen nearest to them. KeepOnScreen clamps a frame's position, and
 * FitOnScreen first shrinks a window to fit the room its frame leaves.
 */
#include "config-tool/ui/toolsettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vexaui {

namespace {

QRect AvailableNear(const QPoint& at) {
  const QScreen* screen = QGuiApplication::screenAt(at);
  // A point off every screen falls back to the primary screen; with no screen at all the rect is
  // empty and callers leave the window as it is.
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QPoint KeepOnScreen(const QRect& frame) {
  const QRect avail = AvailableNear(frame.center());
  if (avail.isEmpty()) return frame.topLeft();
  // right() is inclusive, so right + 1 - width is the last x that keeps the frame whole. The max
  // keeps that bound at or above left, so an oversized frame gets x = left. For example, a screen
  // 0..1919 and a 300-wide frame at x 1800 gives x 1620.
  const int x = std::clamp(frame.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - frame.width()));
  const int y = std::clamp(frame.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - frame.height()));
  return {x, y};
}

void FitOnScreen(QWidget* w) {
  const QRect avail = AvailableNear(w->frameGeometry().center());
  if (avail.isEmpty()) return;
  // The window frame the system adds around the client area.
  const QSize decoration = w->frameGeometry().size() - w->size();
  const QSize room = avail.size() - decoration;
  if (w->width() > room.width() || w->height() > room.height()) w->resize(w->size().boundedTo(room));
  w->move(KeepOnScreen(w->frameGeometry()));
}

}  // namespace vexaui
