// What the tool remembers between runs (window places, column widths): QSettings under one
// organisation and application name, and keeping a window on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSettings>

class QWidget;

namespace vexaui {

// The tool's settings store.
inline QSettings ToolSettings() { return QSettings(QStringLiteral("Vexa"), QStringLiteral("VexaConfig")); }

// Where a window with frame `frame` goes so that it lies whole on the screen nearest to it
// (its top left corner kept on the screen when it is larger than the screen).
QPoint KeepOnScreen(const QRect& frame);
// Shrinks top-level window `w` to the available area of its screen and moves it onto it.
void FitOnScreen(QWidget* w);

}  // namespace vexaui
