// Whether the texts a window shows are drawn with real glyphs: a character that neither the
// widget's font nor any fallback font has is drawn as a box.
#pragma once

#include <QString>

class QWidget;

namespace guitest {

struct GlyphReport {
  QString missing;   // characters drawn as boxes, each once
  QString fonts;     // the font families that drew the Japanese characters
  int japanese = 0;  // Japanese characters checked (drawn or not)
};

// Checks every text `root` and its visible children show: labels, buttons, list entries, edits,
// tabs, group titles, grid cells and headers, message text.
GlyphReport CheckGlyphs(QWidget* root);

}  // namespace guitest
