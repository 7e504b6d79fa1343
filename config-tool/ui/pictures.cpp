/*
 * Every picture is painted from code rather than image files, with every size taken as a fraction
 * of the target rectangle so one routine serves any widget size. Unit types take their label,
 * colour and variant names from a table indexed by type. Board kinds are found by number in a
 * second table, and the program icon is fixed geometry. PictureName reads the same tables, so
 * HasUnitPicture and the palette names agree with what is drawn. DrawPicture wraps each painter in
 * save and restore with antialiasing on, so the caller's painter state comes back unchanged.
 */
#include "config-tool/ui/pictures.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace vexaui {

namespace {

// The three name fields are what PictureName returns for the Head, Member and Module variants; an
// empty string marks a variant the type lacks.
struct UnitLook {
  const char* head;  // picture names
  const char* member;
  const char* module;
  const char* label;  // text on the unit body
  QColor colour;
};

// Indexed by unit type; names empty where the type has no picture of that variant.
const std::array<UnitLook, 14>& UnitLooks() {
  // The function-local static builds the table once, on first use. Row 0 has an empty label, but
  // DrawUnit never draws it because it paints index 0 as an empty slot.
  static const std::array<UnitLook, 14> looks = {{
      {"ImgNew", "", "", "", QColor(160, 160, 160)},
      {"ImgDio", "ImgDioSub", "ImgDioHs", "DIO", QColor(32, 104, 196)},
      {"ImgDio4", "ImgDio4Sub", "", "DIO4", QColor(24, 136, 206)},
      {"ImgDio8", "ImgDio8Sub", "", "DIO8", QColor(20, 72, 160)},
      {"ImgAda", "ImgAdaSub", "ImgAdaHs", "ADA", QColor(34, 146, 76)},
      {"ImgAxs", "ImgAxsSub", "", "AXS", QColor(128, 68, 168)},
      {"ImgEnc", "ImgEncSub", "", "ENC", QColor(214, 118, 28)},
      {"ImgEnca", "ImgEncaSub", "", "ENCA", QColor(186, 84, 20)},
      {"ImgAdac", "", "", "ADAC", QColor(24, 142, 146)},
      {"ImgAdad", "ImgAdadSub", "", "ADAD", QColor(70, 124, 40)},
      {"ImgDioe", "ImgDioeSub", "", "DIOE", QColor(72, 88, 200)},
      {"ImgItg", "ImgItgSub", "", "ITG", QColor(170, 56, 92)},
      {"ImgSio", "ImgSioSub", "ImgSioHs", "SIO", QColor(136, 98, 46)},
      {"ImgSub", "", "", "SUB", QColor(104, 104, 104)},
  }};
  return looks;
}

// A board's kind number, its palette name, the label text on the picture, and which of three body
// shapes DrawBoard paints.
struct BoardLook {
  int kind;
  const char* name;
  const char* label;
  enum Shape { Pci, Card, Cpu } shape;
};

// Kinds 5 and 11 share a name and label, so they look alike. A kind absent from this table has no
// picture at all.
constexpr BoardLook kBoards[] = {
    {3, "imgVXBoard", "VX", BoardLook::Pci},         {4, "imgVX2Board", "VX 2L", BoardLook::Pci},
    {5, "imgVX20Board", "VX20", BoardLook::Pci},     {11, "imgVX20Board", "VX20", BoardLook::Pci},
    {6, "imgVX220Board", "VX20 2L", BoardLook::Pci}, {7, "imgVXNBoard", "VX/B", BoardLook::Pci},
    {8, "imgVXCard", "VX", BoardLook::Card},         {9, "imgVX20Card", "VX20", BoardLook::Card},
    {10, "imgMVXBoard", "MVX", BoardLook::Pci},      {16, "imgCpuVX20Board", "CPU VX20", BoardLook::Cpu},
    {17, "imgPXR3VX", "PX-R3", BoardLook::Cpu},
};

// Linear search over the small table: the first entry with the kind wins, and null comes back when
// no entry has it.
const BoardLook* FindBoard(int kind) {
  for (const auto& b : kBoards)
    if (b.kind == kind) return &b;
  return nullptr;
}

void DrawLabel(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, qreal size) {
  QFont f = p.font();
  f.setBold(true);
  // The text keeps a margin from the picture's edges: long names get a smaller size.
  const qreal room = r.width() * 0.86;
  // Tries sizes from `size` downward one pixel at a time and stops at the first whose text width
  // fits 86% of the rectangle. For a 40-pixel rectangle the text must fit in 34.4 pixels. Six
  // pixels is the floor and is used even if the text is still wider.
  int px = std::max(6, static_cast<int>(size));
  for (; px > 6; --px) {
    f.setPixelSize(px);
    if (QFontMetricsF(f).horizontalAdvance(text) <= room) break;
  }
  f.setPixelSize(px);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
}

void DrawEmptySlot(QPainter& p, const QRectF& r) {
  // The empty slot uses a slightly wider body than DrawUnit (12% side insets instead of 10%) and a
  // dashed grey outline, so it reads as a place for a unit rather than a unit.
  QRectF body = r.adjusted(r.width() * 0.12, r.height() * 0.22, -r.width() * 0.12, -r.height() * 0.08);
  p.setPen(QPen(QColor(150, 150, 150), std::max(1.0, r.width() / 24), Qt::DashLine));
  p.setBrush(QColor(246, 246, 246));
  p.drawRoundedRect(body, r.width() * 0.08, r.width() * 0.08);
  // The cable port on top, where the drop of the link meets the unit.
  QRectF port(r.center().x() - r.width() * 0.1, r.top() + r.height() * 0.1, r.width() * 0.2, r.height() * 0.12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(180, 180, 180));
  p.drawRect(port);
}

void DrawUnit(QPainter& p, const QRectF& r, int typeIdx, PicVariant v) {
  // Index 0 and any type outside the table draw the empty slot, so no type index ever reads past
  // the table.
  if (typeIdx <= 0 || typeIdx >= static_cast<int>(UnitLooks().size())) {
    DrawEmptySlot(p, r);
    return;
  }
  const UnitLook& look = UnitLooks()[static_cast<size_t>(typeIdx)];
  const qreal w = r.width();
  const qreal h = r.height();
  QRectF body = r.adjusted(w * 0.1, h * 0.22, -w * 0.1, -h * 0.06);
  const qreal radius = w * 0.08;
  QColor base = look.colour;
  // Member pictures use a much lighter base colour (lighter(165)), and further down they also get
  // a dashed outline, a grey lamp and dark text, so a further ID reads as secondary to its head.
  if (v == PicVariant::Member) base = base.lighter(165);

  // Cable port.
  QRectF port(r.center().x() - w * 0.1, r.top() + h * 0.1, w * 0.2, h * 0.13);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(port);

  QLinearGradient g(body.topLeft(), body.bottomLeft());
  g.setColorAt(0, base.lighter(118));
  g.setColorAt(1, base.darker(112));
  p.setBrush(g);
  // The pen width scales with the picture but never drops below one pixel. A 36-pixel-wide box
  // gives 36/28, about 1.29.
  QPen outline(base.darker(170), std::max(1.0, w / 28));
  if (v == PicVariant::Member) outline.setStyle(Qt::DashLine);
  p.setPen(outline);
  p.drawRoundedRect(body, radius, radius);

  if (v == PicVariant::Module) {
    // Rail band across the foot of a module.
    QRectF rail(body.left(), body.bottom() - body.height() * 0.22, body.width(), body.height() * 0.22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    // The band is inset by the outline width on the sides and bottom so its dark fill does not
    // cover the body's outline there.
    p.drawRect(rail.adjusted(outline.widthF(), 0, -outline.widthF(), -outline.widthF()));
    for (int i = 1; i < 4; ++i) {
      qreal x = rail.left() + rail.width() * i / 4;
      p.setPen(QPen(QColor(170, 170, 170), std::max(1.0, w / 40)));
      p.drawLine(QPointF(x, rail.top() + 1), QPointF(x, rail.bottom() - 1));
    }
    // Shrinking the body to end above the rail moves the lamp and label into the part that is
    // still coloured.
    body.setBottom(rail.top());
  }

  // Status lamp.
  const qreal lamp = w * 0.09;
  p.setPen(Qt::NoPen);
  p.setBrush(v == PicVariant::Member ? QColor(200, 200, 200) : QColor(120, 255, 120));
  p.drawEllipse(QRectF(body.left() + lamp * 0.8, body.top() + lamp * 0.6, lamp, lamp));

  const QColor textColour = v == PicVariant::Member ? base.darker(220) : QColor(Qt::white);
  QString text = QString::fromLatin1(look.label);
  // The base size is the body width over the label length (at least 3), times 1.45. In a 36-pixel
  // box the body is 28.8 wide, so "DIO" starts near 13.9 px and "ENCA" near 10.4 px. DrawLabel
  // then shrinks the size further if the text does not fit.
  qreal size = body.width() / std::max<qsizetype>(3, text.size()) * 1.45;
  // The text area starts 18% down the body so the label clears the status lamp.
  QRectF textRect = body.adjusted(0, body.height() * 0.18, 0, 0);
  if (v == PicVariant::Member) {
    // A further ID: the link symbol above a smaller type name.
    DrawLabel(p, textRect.adjusted(0, 0, 0, -textRect.height() * 0.45), QStringLiteral("+"), textColour, size * 1.2);
    DrawLabel(p, textRect.adjusted(0, textRect.height() * 0.45, 0, 0), text, textColour, size * 0.8);
  } else {
    DrawLabel(p, textRect, text, textColour, size);
  }
}

// Pen and brush for a board body: an outline and a fill from `top` down to `bottom`.
void SetBoardPen(QPainter& p, const QRectF& body, const QColor& top, const QColor& bottom, const QColor& outline,
                 qreal penWidth) {
  QLinearGradient g(body.topLeft(), body.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(outline, penWidth));
  p.setBrush(g);
}

void DrawBoard(QPainter& p, const QRectF& r, const BoardLook& look) {
  const qreal w = r.width();
  const qreal h = r.height();
  // Card boards return early after their own drawing. Every other shape shares the printed-board
  // drawing below, and only Cpu adds the processor.
  if (look.shape == BoardLook::Card) {
    QRectF card = r.adjusted(w * 0.05, h * 0.15, -w * 0.05, -h * 0.15);
    SetBoardPen(p, card, QColor(210, 214, 220), QColor(150, 156, 166), QColor(90, 94, 100), std::max(1.0, w / 80));
    p.drawRoundedRect(card, w * 0.04, w * 0.04);
    // Host connector end.
    QRectF end(card.left(), card.top(), card.width() * 0.08, card.height());
    p.setBrush(QColor(50, 50, 50));
    p.drawRect(end);
    // Link connector at the other end.
    p.setBrush(QColor(0, 128, 128));
    p.drawRect(QRectF(card.right() - card.width() * 0.1, card.center().y() - h * 0.1, card.width() * 0.1, h * 0.2));
    DrawLabel(p, card.adjusted(card.width() * 0.1, 0, -card.width() * 0.12, 0), QString::fromLatin1(look.label),
              QColor(30, 30, 40), h * 0.22);
    return;
  }
  // The board is inset 8% on the right, leaving room for the 6%-wide connector drawn from
  // pcb.right(). It is inset 20% at the bottom, leaving room for the fingers, which hang 10% of
  // the height below the board.
  QRectF pcb = r.adjusted(w * 0.04, h * 0.08, -w * 0.08, -h * 0.2);
  SetBoardPen(p, pcb, QColor(36, 128, 60), QColor(20, 96, 44), QColor(12, 60, 28), std::max(1.0, w / 80));
  p.drawRect(pcb);
  // Gold edge fingers.
  const int fingers = 14;
  QRectF edge(pcb.left() + pcb.width() * 0.15, pcb.bottom(), pcb.width() * 0.6, h * 0.1);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(214, 176, 60));
  for (int i = 0; i < fingers; ++i) {
    // Each finger fills 70% of its share of the edge, with 15% gaps on either side. With 14
    // fingers, each share is one fourteenth of the edge width.
    qreal fw = edge.width() / fingers;
    p.drawRect(QRectF(edge.left() + i * fw + fw * 0.15, edge.top(), fw * 0.7, edge.height()));
  }
  // Link controller chip, and a processor on boards that carry one.
  QRectF chip(pcb.left() + pcb.width() * 0.12, pcb.top() + pcb.height() * 0.2, pcb.width() * 0.22, pcb.height() * 0.45);
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(chip);
  if (look.shape == BoardLook::Cpu) {
    // Both sides of the processor come from the board height, so it stays square whatever the
    // picture's aspect ratio.
    QRectF cpu(pcb.left() + pcb.width() * 0.4, pcb.top() + pcb.height() * 0.15, pcb.height() * 0.55,
               pcb.height() * 0.55);
    p.setBrush(QColor(190, 190, 196));
    p.drawRect(cpu);
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(cpu.adjusted(cpu.width() * 0.2, cpu.height() * 0.2, -cpu.width() * 0.2, -cpu.height() * 0.2));
  }
  // Link connector on the bracket side.
  p.setBrush(QColor(0, 128, 128));
  p.drawRect(QRectF(pcb.right(), pcb.top() + pcb.height() * 0.2, w * 0.06, pcb.height() * 0.6));
  DrawLabel(p, QRectF(pcb.left(), pcb.top() + pcb.height() * 0.62, pcb.width(), pcb.height() * 0.38),
            QString::fromLatin1(look.label), QColor(240, 240, 220), pcb.height() * 0.26);
}

void DrawProgram(QPainter& p, const QRectF& r) {
  const qreal w = r.width();
  const qreal h = r.height();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 64, 128));
  // The one-pixel inset keeps the antialiased rounded edge inside r.
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), w * 0.12, w * 0.12);
  // A master with a trunk and three slaves.
  QPen trunk(QColor(0, 200, 200), std::max(1.5, w / 18));
  p.setPen(trunk);
  p.drawLine(QPointF(r.left() + w * 0.18, r.top() + h * 0.5), QPointF(r.right() - w * 0.12, r.top() + h * 0.5));
  for (int i = 0; i < 3; ++i) {
    // The three drops sit at 42%, 62% and 82% of the width, inside the trunk, which ends at 88%.
    qreal x = r.left() + w * (0.42 + 0.2 * i);
    p.drawLine(QPointF(x, r.top() + h * 0.5), QPointF(x, r.top() + h * 0.66));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(120, 220, 120));
  p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.36, w * 0.18, h * 0.28));
  p.setBrush(QColor(240, 240, 240));
  for (int i = 0; i < 3; ++i) {
    qreal x = r.left() + w * (0.42 + 0.2 * i);
    p.drawRect(QRectF(x - w * 0.07, r.top() + h * 0.66, w * 0.14, h * 0.16));
  }
}

}  // namespace

// A type outside the table gives false for every variant. Type 0 has a head name but no member or
// module name, so only its head variant gives true.
bool HasUnitPicture(int typeIdx, PicVariant variant) { return !PictureName(UnitPicture(typeIdx, variant)).isEmpty(); }

QString PictureName(const TPicture& pic) {
  switch (pic.kind) {
    case TPicture::Kind::Unit: {
      if (pic.index < 0 || pic.index >= static_cast<int>(UnitLooks().size())) return {};
      const UnitLook& l = UnitLooks()[static_cast<size_t>(pic.index)];
      // Module is also the result for any variant that is neither Head nor Member.
      const char* n = pic.variant == PicVariant::Head     ? l.head
                      : pic.variant == PicVariant::Member ? l.member
                                                          : l.module;
      return QString::fromLatin1(n);
    }
    case TPicture::Kind::Board: {
      const BoardLook* b = FindBoard(pic.index);
      return b ? QString::fromLatin1(b->name) : QString();
    }
    case TPicture::Kind::Program:
      return QStringLiteral("ProgramIcon");
    case TPicture::Kind::None:
      break;
  }
  return {};
}

TPicture UnitPicture(int typeIdx, PicVariant variant) { return TPicture{TPicture::Kind::Unit, typeIdx, variant}; }

TPicture BoardPicture(int boardKind) {
  // An unknown board kind yields an empty picture, which DrawPicture paints as nothing.
  if (!FindBoard(boardKind)) return {};
  return TPicture{TPicture::Kind::Board, boardKind, PicVariant::Head};
}

TPicture ProgramPicture() { return TPicture{TPicture::Kind::Program, 0, PicVariant::Head}; }

void DrawPicture(QPainter& p, const QRectF& r, const TPicture& pic) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  switch (pic.kind) {
    case TPicture::Kind::Unit:
      DrawUnit(p, r, pic.index, pic.variant);
      break;
    case TPicture::Kind::Board:
      // A Board picture whose kind is not in the table draws nothing, unlike an unknown unit type,
      // which draws an empty slot.
      if (const BoardLook* b = FindBoard(pic.index)) DrawBoard(p, r, *b);
      break;
    case TPicture::Kind::Program:
      DrawProgram(p, r);
      break;
    case TPicture::Kind::None:
      break;
  }
  p.restore();
}

}  // namespace vexaui

namespace vexaui {
QPixmap ProgramIconPixmap(int size) {
  // The transparent fill lets the rounded corners of the icon show whatever lies behind the
  // pixmap.
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  DrawPicture(p, QRectF(0, 0, size, size), ProgramPicture());
  return pm;
}
}  // namespace vexaui
