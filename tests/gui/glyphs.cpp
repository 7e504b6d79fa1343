/*
 * Walks a widget tree, gathers every text its visible widgets show, and lays out each distinct
 * character in its widget's font to learn which font family really draws it. CheckGlyphs collects
 * texts through TextsOf, skips characters already checked in the same font, and asks DrawingFamily
 * for the rest. An empty family means the character came out as a box, so it goes into the
 * report's missing string once. Japanese characters are counted, and the families that drew them
 * are sorted and joined into the report.
 */
#include "glyphs.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QRawFont>
#include <QSet>
#include <QTabBar>
#include <QTableWidget>
#include <QTextLayout>

namespace guitest {

namespace {

bool Japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The texts one widget draws.
QStringList TextsOf(QWidget* w) {
  QStringList out;
  // Only the first matching type in this else-if chain adds texts, so a widget contributes at most
  // one kind of text here.
  if (auto* l = qobject_cast<QLabel*>(w))
    out << l->text();
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    out << b->text();
  else if (auto* c = qobject_cast<QComboBox*>(w))
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  else if (auto* e = qobject_cast<QLineEdit*>(w))
    out << e->text();
  else if (auto* t = qobject_cast<QTabBar*>(w))
    for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    out << g->title();
  else if (auto* m = qobject_cast<QMessageBox*>(w))
    out << m->text();
  else if (auto* bar = qobject_cast<QMenuBar*>(w))
    for (const QAction* a : bar->actions()) out << a->text();
  // A separate if, not part of the chain: each column's header comes first, then its cells row by
  // row, and null items are skipped.
  if (auto* table = qobject_cast<QTableWidget*>(w))
    for (int c = 0; c < table->columnCount(); ++c) {
      if (const QTableWidgetItem* h = table->horizontalHeaderItem(c)) out << h->text();
      for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem* i = table->item(r, c)) out << i->text();
    }
  return out;
}

// Lays `c` out in `font` (fallback fonts included, as drawing does); the family that drew it,
// or an empty string when it came out as a box.
QString DrawingFamily(char32_t c, const QFont& font) {
  // One character on one line is enough to get the glyph runs that drawing would use, fallback
  // fonts included.
  QTextLayout layout(QString::fromUcs4(&c, 1), font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QList<quint32> glyphs = run.glyphIndexes();
    // Glyph index 0 is a font's missing-glyph box, so a run counts only when it has glyphs, none
    // of them is 0, and its raw font claims the character; the first such run gives the family.
    if (!glyphs.isEmpty() && !glyphs.contains(0) && run.rawFont().supportsCharacter(c))
      return run.rawFont().familyName();
  }
  return {};
}

}  // namespace

GlyphReport CheckGlyphs(QWidget* root) {
  GlyphReport report;
  QSet<QString> seen;
  QSet<QString> families;
  QList<QWidget*> widgets{root};
  widgets += root->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    // Hidden children are skipped, but root is always checked even when it is hidden itself.
    if (!w->isVisibleTo(root) && w != root) continue;
    for (const QString& text : TextsOf(w))
      for (char32_t c : text.toUcs4()) {
        // Control characters, spaces and the '&' that marks a shortcut in button texts are never
        // drawn as glyphs.
        if (c <= 0x20 || c == '&' || QChar::isSpace(c)) continue;
        // The key pairs the character with the font key, so the same character in another font is
        // checked again.
        const QString key = QString::fromUcs4(&c, 1) + w->font().key();
        if (seen.contains(key)) continue;
        seen.insert(key);
        const QString family = DrawingFamily(c, w->font());
        if (family.isEmpty() && !report.missing.contains(QString::fromUcs4(&c, 1)))
          report.missing += QString::fromUcs4(&c, 1);
        if (Japanese(c)) {
          ++report.japanese;
          if (!family.isEmpty()) families.insert(family);
        }
      }
  }
  QStringList names(families.begin(), families.end());
  names.sort();
  report.fonts = names.join(QStringLiteral(", "));
  return report;
}

}  // namespace guitest
