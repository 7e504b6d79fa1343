/*
 * Builds the floating palette of unit type pictures that units are dragged from, and remembers
 * where the user leaves it. Each visible picture sits in a grid four cells wide. Starting a drag
 * from a picture copies that type's template from the model's palette into the model's current
 * unit. ShowPlaced puts the window at the saved place or beside the caller's point, and hideEvent
 * saves a place only when the user has moved the window.
 */
#include "config-tool/ui/stltoolform.h"

#include <QHideEvent>

#include "config-tool/ui/toolsettings.h"

#include <QGroupBox>
#include <QLabel>

#include "config-tool/ui/picturebox.h"

namespace vexaui {

TStlToolForm::TStlToolForm(vexacfg::ConfigModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_model(model) {
  setObjectName(QStringLiteral("StlToolForm"));
  setWindowTitle(QStringLiteral("スレーブパレット"));
  constexpr int kCell = 48;
  constexpr int kCols = 4;  // wide enough for the whole caption on the title bar

  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("grpVexa"));
  pnlVexa = new QLabel(QStringLiteral("Vexaスレーブ"), group);
  pnlVexa->setObjectName(QStringLiteral("pnlVexa"));
  pnlVexa->setAlignment(Qt::AlignCenter);
  pnlVexa->setAutoFillBackground(true);
  QPalette pal = pnlVexa->palette();
  pal.setColor(QPalette::Window, QColor(0, 64, 128));
  pal.setColor(QPalette::WindowText, Qt::white);
  pnlVexa->setPalette(pal);
  pnlVexa->setGeometry(2, 2, kCols * kCell + 8, 22);

  int visible = 0;
  for (int t = 0; t < vexacfg::kUnitTypeCount; ++t) {
    auto* pic = new TDragPicture(group);
    const TPicture p = UnitPicture(t, PicVariant::Head);
    pic->setObjectName(PictureName(p));
    pic->SetPicture(p);
    pic->setToolTip(QString::fromStdString(vexacfg::UnitTypes()[t].TypeName));
    connect(pic, &TDragPicture::StartDrag, this, [this, t](TDragPicture*) { PictureStartDrag(t); });
    m_pictures[t] = pic;
    // SIO and SUB pictures are created and kept for TypePicture, but they are hidden and take no
    // grid cell.
    if (t == vexacfg::kSio || t == vexacfg::kSub) {
      pic->hide();
      continue;
    }
    pic->setGeometry(6 + (visible % kCols) * kCell, 28 + (visible / kCols) * kCell, 40, 44);
    ++visible;
  }
  // Rows round up: six visible pictures give two rows, a group 128 high and a window 212 by 136.
  const int rows = (visible + kCols - 1) / kCols;
  group->setGeometry(4, 4, kCols * kCell + 12, 32 + rows * kCell);

  // The station group of the other link family is kept out of sight and holds nothing.
  auto* brava = new QGroupBox(QStringLiteral("Bravaステーション"), this);
  brava->setObjectName(QStringLiteral("grpBrava"));
  // Placed far below the fixed window size, so it is never seen.
  brava->setGeometry(4, 2000, kCols * kCell + 12, 60);

  setFixedSize(kCols * kCell + 20, 40 + rows * kCell);
}

TDragPicture* TStlToolForm::TypePicture(int typeIdx) const {
  if (typeIdx < 0 || typeIdx >= vexacfg::kUnitTypeCount) return nullptr;
  return m_pictures[static_cast<size_t>(typeIdx)];
}

bool TStlToolForm::ShowPlaced(const QPoint& beside) {
  const QVariant saved = ToolSettings().value(QStringLiteral("StlTool/pos"));
  // Only a saved, valid point counts as the user's place.
  const bool user = saved.canConvert<QPoint>() && saved.isValid();
  const QPoint want = user ? saved.toPoint() : beside;
  QRect frame = frameGeometry();
  frame.moveTopLeft(want);
  // The frame goes through KeepOnScreen, so the whole frame lands on a screen whether it came from
  // the saved point or the point beside.
  m_placedAt = KeepOnScreen(frame);
  move(m_placedAt);
  m_placed = true;
  show();
  raise();
  return user;
}

void TStlToolForm::hideEvent(QHideEvent* e) {
  // Hides that come from the window system are skipped, and a palette still at its placed position
  // saves nothing, so the tool's own placement is never stored as the user's.
  if (m_placed && !e->spontaneous() && pos() != m_placedAt)
    ToolSettings().setValue(QStringLiteral("StlTool/pos"), pos());
  // Cleared on every hide, so AtPlacedPos stays false until the next ShowPlaced.
  m_placed = false;
  QWidget::hideEvent(e);
}

void TStlToolForm::PictureStartDrag(int t) {
  if (t < 0 || t >= vexacfg::kUnitTypeCount) return;
  // Copies type t's palette template into the model's current unit record as the drag begins.
  m_model.CurrentUnit.Rec = m_model.Palette[static_cast<size_t>(t)];
}

}  // namespace vexaui
