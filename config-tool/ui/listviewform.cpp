/*
 * A read-only window listing the 63 slots of one board line, chosen with two combo boxes. Any
 * change to either combo re-runs Reload, which refreshes the duplex label and every cell from the
 * model the form holds by reference. Column widths come from saved settings or from the text
 * widths. Widths the user drags are written back, with m_sizing keeping the tool's own resizing
 * out of the settings. Closing posts MsgListClosed to the main window.
 */
#include "config-tool/ui/listviewform.h"

#include <QStyle>

#include <algorithm>

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "config-tool/ui/messages.h"
#include "config-tool/ui/toolsettings.h"

namespace vexaui {

TListViewForm::TListViewForm(const vexacfg::ConfigModel& model, QObject* messages)
    : m_model(model), m_messages(messages) {
  setObjectName(QStringLiteral("ListViewForm"));
  setWindowTitle(QStringLiteral("ユニット一覧表示"));
  // Escape closes the list (its window in the document area) as it closes a dialog.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape fires only while focus is inside this form, not while another window in the area is
  // active.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    // Inside the MDI area the form is wrapped in a QMdiSubWindow, which is what must close; on its
    // own, the widget closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->close();
    else
      close();
  });
  auto* lay = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("ボードNo. ："), this));
  cmbBoard = new QComboBox(this);
  cmbBoard->setObjectName(QStringLiteral("cmbBoard"));
  // Items are numbered from 1, so the combo index is the 0-based board index Reload uses.
  for (int b = 1; b <= vexacfg::kBoardSlots; ++b) cmbBoard->addItem(QStringLiteral("# %1").arg(b));
  top->addWidget(cmbBoard);
  top->addWidget(new QLabel(QStringLiteral("ラインNo. ："), this));
  cmbLine = new QComboBox(this);
  cmbLine->setObjectName(QStringLiteral("cmbLine"));
  cmbLine->addItems({QStringLiteral("# 1"), QStringLiteral("# 2")});
  top->addWidget(cmbLine);
  top->addWidget(new QLabel(QStringLiteral("通信プロトコル ："), this));
  lblProtocol = new QLabel(this);
  lblProtocol->setObjectName(QStringLiteral("lblProtocol"));
  top->addWidget(lblProtocol);
  top->addStretch();
  lay->addLayout(top);

  // 63 rows by 5 columns; the items are created once, and Reload only changes their texts.
  sgrView = new QTableWidget(63, 5, this);
  sgrView->setObjectName(QStringLiteral("sgrView"));
  sgrView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgrView->setHorizontalHeaderLabels({QStringLiteral("ｽﾚｰﾌﾞｱﾄﾞﾚｽ"), QStringLiteral("多機"), QStringLiteral("タイプ"),
                                      QStringLiteral("型式"), QStringLiteral("品名")});
  sgrView->verticalHeader()->hide();
  for (int c = 0; c < 5; ++c) sgrView->setColumnWidth(c, kColumnWidths[c]);
  sgrView->verticalHeader()->setDefaultSectionSize(20);
  // Every cell gets an item up front, so Reload can call item() for any cell.
  for (int r = 0; r < 63; ++r)
    for (int c = 0; c < 5; ++c) sgrView->setItem(r, c, new QTableWidgetItem);
  lay->addWidget(sgrView, 1);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOk"));
  lay->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      sub->close();
    else
      close();
  });
  // No signal fires during construction, so the explicit Reload below fills the grid for the first
  // board and line.
  connect(cmbBoard, &QComboBox::currentIndexChanged, this, &TListViewForm::Reload);
  connect(cmbLine, &QComboBox::currentIndexChanged, this, &TListViewForm::Reload);
  resize(500, 520);
  Reload();
  // Run after Reload, so resizeColumnsToContents measures the real texts.
  SizeColumns();
  // Widths the user sets are kept for the next time.
  connect(sgrView->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
    // Set only while SizeColumns runs, so only the user's drags are saved.
    if (m_sizing) return;
    QVariantList widths;
    for (int c = 0; c < sgrView->columnCount(); ++c) widths << sgrView->columnWidth(c);
    // Every column's width is stored as one list; SizeColumns uses it only when its length matches
    // the column count.
    ToolSettings().setValue(QStringLiteral("ListView/widths"), widths);
  });
}

void TListViewForm::SizeColumns() {
  m_sizing = true;
  const QVariantList saved = ToolSettings().value(QStringLiteral("ListView/widths")).toList();
  if (saved.size() == sgrView->columnCount()) {
    // Saved widths are floored at 16 pixels, so a column dragged to nothing can still be seen and
    // grabbed.
    for (int c = 0; c < sgrView->columnCount(); ++c) sgrView->setColumnWidth(c, std::max(16, saved[c].toInt()));
  } else {
    // The widths of the texts, never narrower than the grid's own widths.
    sgrView->resizeColumnsToContents();
    // For example, a column whose text measures 50 pixels but whose grid width is 72 stays at 72.
    for (int c = 0; c < sgrView->columnCount(); ++c)
      sgrView->setColumnWidth(c, std::max(sgrView->columnWidth(c), kColumnWidths[c]));
  }
  m_sizing = false;
}

void TListViewForm::Reload() {
  const int b = cmbBoard->currentIndex();
  const int l = cmbLine->currentIndex();
  // A combo with no current item (index -1) is stopped here.
  if (!vexacfg::ValidSlot(b, l, 0)) return;
  // A board or line not in use has no duplex to tell.
  const auto& board = m_model.Boards[b];
  // If the board is unused or l is at or past LineCount, the label reads 未使用, but the grid is
  // still filled from Layout.
  const bool used = board.Used() && l < board.LineCount;
  // IdAdd 1 reads as half duplex, and any other value as full duplex.
  lblProtocol->setText(!used                       ? QStringLiteral("未使用")
                       : board.Lines[l].IdAdd == 1 ? QStringLiteral("半二重")
                                                   : QStringLiteral("全二重"));
  const auto& lineSlots = m_model.Layout[b][l];
  for (int s = 0; s < vexacfg::kSlotsPerLine; ++s) {
    const auto& rec = lineSlots[s];
    // "%12d" pads the ID to twelve characters, shown right-aligned.
    sgrView->item(s, 0)->setText(QString::asprintf("%12d", s + 1));
    sgrView->item(s, 0)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The 多機 column is marked only for MstFlg 1 or 2.
    sgrView->item(s, 1)->setText(rec.MstFlg == 1 || rec.MstFlg == 2 ? QStringLiteral("多機") : QString());
    // A type of "NON" is shown blank.
    sgrView->item(s, 2)->setText(rec.UnitType.Type == "NON" ? QString() : QString::fromStdString(rec.UnitType.Type));
    sgrView->item(s, 3)->setText(QString::fromStdString(rec.UnitType.Model));
    sgrView->item(s, 4)->setText(QString::fromStdString(rec.UnitType.Name));
  }
  sgrView->scrollToTop();
}

QSize TListViewForm::sizeHint() const {
  const QSize base = QWidget::sizeHint();
  int columns = 0;
  for (int c = 0; c < sgrView->columnCount(); ++c) columns += sgrView->columnWidth(c);
  const QMargins m = layout()->contentsMargins();
  const int grid = columns + 2 * sgrView->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  // Width is the sum of the columns plus frame, scroll bar, 4 pixels and the layout margins;
  // height is at least 520, matching the first resize.
  return {std::max(base.width(), grid + m.left() + m.right()), std::max(base.height(), 520)};
}

void TListViewForm::closeEvent(QCloseEvent* e) {
  // The main window re-enables its unit-list action when it handles this posted message.
  PostMsg(m_messages, MsgListClosed);
  e->accept();
}

}  // namespace vexaui
