/*
 * Renders a configuration model into PDF bytes held in memory. The output has one landscape A4
 * page per used board line, drawn as an 8 by 8 grid of slot cells, followed by the unit list
 * spread over as many pages as it needs. LayoutPdf owns the QPdfWriter and the single QPainter.
 * PaintLine and PaintUnitList only draw inside the page rectangle they are given. The newPage
 * lambda inserts a page break before every page except the first. The board pages read DocBoards
 * and Layout, and the list pages read the rows from vexacfg::UnitRows.
 */
#include "config-tool/ui/docexport.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "config-tool/core/unitexport.h"
#include "config-tool/ui/seqvexaform.h"

namespace vexaui {

namespace {

// 8 columns by 8 rows give 64 cells, so slot s sits at column s % 8 and row s / 8; slot 62 lands
// at row 7, column 6, and the last cell stays blank.
constexpr int kColumns = 8;  // 8 x 8 cells hold a line's 63 slots
constexpr int kRows = 8;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Draws one board line on the current page: a bold heading band, then one cell per slot below it.
// b indexes DocBoards and Layout, and l indexes the board's Lines; the caller keeps both in range.
void PaintLine(QPainter& p, const QRect& page, const vexacfg::ConfigModel& model, int b, int l) {
  const vexacfg::TBoardConfig& board = model.DocBoards[b];
  const vexacfg::TLineConfig& line = board.Lines[l];
  QFont title = p.font();
  title.setPointSizeF(12);
  title.setBold(true);
  p.setFont(title);
  // The heading shows the board number, the line counted from 1, the duplex (IdAdd 2 reads as full
  // duplex, any other value as half duplex), the line's StlMax and the output folder.
  const QString heading = QStringLiteral("ボード %1  ライン %2  (%3、スレーブ %4)  %5")
                              .arg(board.BoardNo)
                              .arg(l + 1)
                              .arg(line.IdAdd == 2 ? QStringLiteral("全二重") : QStringLiteral("半二重"))
                              .arg(line.StlMax)
                              .arg(Q(model.OutputFolder));
  // The band is one 12-point line plus 8 pixels tall; the grid starts right under it and takes the
  // rest of the page.
  const int top = p.fontMetrics().height() + 8;
  p.drawText(QRect(page.left(), page.top(), page.width(), top), Qt::AlignLeft | Qt::AlignVCenter, heading);

  const int cellW = page.width() / kColumns;
  // Integer division: the few leftover pixels at the right and bottom edges stay unused.
  const int cellH = (page.height() - top) / kRows;
  QFont small = p.font();
  small.setBold(false);
  small.setPointSizeF(7.5);
  QFont bold = small;
  bold.setBold(true);
  for (int s = 0; s < vexacfg::kSlotsPerLine; ++s) {
    const QRect cell(page.left() + (s % kColumns) * cellW, page.top() + top + (s / kColumns) * cellH, cellW, cellH);
    const vexacfg::TStlRec& rec = model.Layout[b][l][s];
    // Slots at or past StlMax are filled grey, but their ID and any unit in them are still
    // printed.
    const bool used = s < line.StlMax;
    // Used slots take the same colour the document window gives the record, so the paper matches
    // the screen.
    p.fillRect(cell, used ? TSeqVexaForm::NumberColour(rec) : QColor(225, 225, 225));
    p.setPen(Qt::black);
    p.drawRect(cell);
    const QRect inner = cell.adjusted(4, 2, -4, -2);
    p.setFont(bold);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("ID %1").arg(s + 1));
    // TypeIdx 0 means an empty slot: only its ID is printed.
    if (rec.TypeIdx == 0) continue;
    // The unit's name is its family name, an underscore and UnitNo, e.g. family name + "_3" for
    // unit 3.
    const QString name = Q(vexacfg::FamilyName(rec.TypeIdx)) + QLatin1Char('_') + QString::number(rec.UnitNo);
    // Measured while the bold font is still set, so the body starts one bold line below the ID.
    const int lineH = p.fontMetrics().height();
    const QRect body = inner.adjusted(0, lineH, 0, 0);
    // A record without Head prints only its name in brackets, in the small font; the type name and
    // the model lines are printed only for Head records.
    if (!rec.Head) {
      p.setFont(small);
      p.drawText(body, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("(%1)").arg(name));
      continue;
    }
    // Still in bold here: name and type name on the line under the ID, then model and name in the
    // small font, wrapped below.
    p.drawText(body, Qt::AlignLeft | Qt::AlignTop, name + QLatin1Char(' ') + Q(rec.Info.TypeName));
    p.setFont(small);
    p.drawText(body.adjusted(0, lineH, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               Q(rec.UnitType.Model) + QLatin1Char('\n') + Q(rec.UnitType.Name));
  }
}

// The unit list from `from` on, as many rows as fit; returns the next row to print.
size_t PaintUnitList(QPainter& p, const QRect& page, const std::vector<vexacfg::TUnitRow>& rows, size_t from) {
  // Seven columns that add up to 100 percent; each cell's text is elided to its column width minus
  // 4 pixels of padding.
  static const int widths[] = {6, 6, 18, 12, 8, 14, 36};  // percent of the page width
  QFont font = p.font();
  font.setPointSizeF(9);
  font.setBold(true);
  p.setFont(font);
  // One 9-point line plus 4 pixels, the same for the caption row and the data rows.
  const int rowH = p.fontMetrics().height() + 4;
  const auto paintRow = [&](int y, const vexacfg::TUnitRow& row) {
    int x = page.left();
    for (size_t c = 0; c < row.size(); ++c) {
      const int w = page.width() * widths[c] / 100;
      p.drawText(QRect(x + 2, y, w - 4, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                 p.fontMetrics().elidedText(Q(row[c]), Qt::ElideRight, w - 4));
      x += w;
    }
    p.drawLine(page.left(), y + rowH, page.right(), y + rowH);
  };
  int y = page.top();
  // The captions head every list page in bold; the data rows follow in regular weight.
  paintRow(y, vexacfg::UnitRowCaptions());
  font.setBold(false);
  p.setFont(font);
  y += rowH;
  size_t i = from;
  // A row is drawn only if it ends at or above the page bottom. The return value is the first row
  // not drawn, e.g. from 0 with 30 rows fitting it returns 30, and it returns rows.size() once
  // everything is printed.
  for (; i < rows.size() && y + rowH <= page.bottom(); ++i, y += rowH) paintRow(y, rows[i]);
  return i;
}

}  // namespace

// The PDF goes into a QBuffer over bytes, so nothing touches the disk here; the caller decides
// where the bytes go.
QByteArray LayoutPdf(const vexacfg::ConfigModel& model) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setTitle(QStringLiteral("Vexa 構成 ") + Q(model.OutputFolder));
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                QPageLayout::Millimeter));
  // At 144 dpi the page rectangle is measured in those device pixels: A4 landscape minus 12 mm
  // margins is about 1550 by 1050.
  pdf.setResolution(144);
  QPainter p(&pdf);
  const QRect page(0, 0, pdf.width(), pdf.height());
  // The writer starts with an open page, so newPage only breaks between pages; breaking before the
  // first page would leave it blank.
  bool first = true;
  const auto newPage = [&] {
    if (!first) pdf.newPage();
    first = false;
  };
  // Unused boards are skipped, and the line count is clamped to both LineCount and kLinesPerBoard.
  for (int b = 0; b < vexacfg::kBoardSlots; ++b) {
    const vexacfg::TBoardConfig& board = model.DocBoards[b];
    if (!board.Used()) continue;
    for (int l = 0; l < board.LineCount && l < vexacfg::kLinesPerBoard; ++l) {
      newPage();
      PaintLine(p, page, model, b, l);
    }
  }
  const std::vector<vexacfg::TUnitRow> rows = vexacfg::UnitRows(model);
  size_t next = 0;
  // A do-while, so at least one list page always follows: with no rows, the captions print,
  // PaintUnitList returns 0, and the loop stops.
  do {
    newPage();
    const size_t from = next;
    next = PaintUnitList(p, page, rows, next);
    if (next == from) break;  // not one row fits the page: stop rather than loop
  } while (next < rows.size());
  // Ending the painter finishes the PDF into the buffer before the bytes are returned.
  p.end();
  return bytes;
}

}  // namespace vexaui
