/*
 * Builds a grid of board rows, each with a kind list and one panel per line holding duplex radios,
 * a slave-count edit bound to a TUpDown, and lists for speed, long frame and retry count. Choosing
 * a kind through cmbBoard1Change enables the line panels that the kind has and the lists it
 * supports. LoadFromBoards fills the widgets from the model's Boards and marks existing lines.
 * Commit validates, reads the widgets through ReadRows into a fresh BoardSet, and only then
 * replaces Boards and BoardCount. The hardware flag adds the refusal to leave a board unused
 * before a used one and the checks on counts and placed units, while a focus-out filter checks
 * each count edit in both kinds of table.
 */
#include "config-tool/ui/boardtable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config-tool/ui/messages.h"

namespace vexaui {

using vexacfg::BoardKinds;
using vexacfg::kBoardSlots;
using vexacfg::kLinesPerBoard;

namespace {

// Background colour of line panels that already exist in the document.
const QColor kMarked(164, 255, 119);

// Widths of the table's columns, shared by the headers and the line rows.
constexpr int kWLine = 56, kWDuplex = 150, kWCount = 76, kWBaud = 90, kWLf = 52, kWRetry = 84;

// The number in an edit; false when the text is not an integer.
bool EditNumber(const QLineEdit* e, int& n) {
  bool ok = false;
  // Blanks around the number are allowed, so " 12" reads as 12 while "1a" fails.
  n = e->text().trimmed().toInt(&ok);
  return ok;
}

}  // namespace

TUpDown::TUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), m_buddy(buddy) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  m_up = new QToolButton(this);
  m_up->setArrowType(Qt::UpArrow);
  m_up->setFixedSize(16, 11);
  m_up->setFocusPolicy(Qt::NoFocus);
  m_down = new QToolButton(this);
  m_down->setArrowType(Qt::DownArrow);
  m_down->setFixedSize(16, 11);
  m_down->setFocusPolicy(Qt::NoFocus);
  lay->addWidget(m_up);
  lay->addWidget(m_down);
  connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
  // Typing follows the edit, as an up-down bound to its buddy does.
  connect(buddy, &QLineEdit::textEdited, this, [this](const QString& t) {
    // Only a typed whole number from 0 to 63 moves the position; any other text leaves it where it
    // was, for Step to fall back on.
    bool ok = false;
    int n = t.toInt(&ok);
    if (ok && n >= 0 && n <= 63) m_pos = n;
  });
}

void TUpDown::SetPosition(int pos) {
  // The position is clamped and then written back, so SetPosition(70) shows 63 and SetPosition(-1)
  // shows 0.
  m_pos = std::clamp(pos, 0, 63);
  m_buddy->setText(QString::number(m_pos));
}

void TUpDown::Step(int delta) {
  int n = m_pos;
  int typed;
  bool ok = false;
  // Numeric edit text wins over the stored position: "70" steps down to 62 (clamped to 63, minus
  // one), while "ab" steps from the last position.
  typed = m_buddy->text().toInt(&ok);
  if (ok) n = std::clamp(typed, 0, 63);
  SetPosition(n + delta);
}

TBoardTable::TBoardTable(vexacfg::ConfigModel& model, bool hardware, QWidget* parent)
    : QWidget(parent), m_model(model), m_hardware(hardware) {
  setObjectName(QStringLiteral("BoardTable"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  BuildHeader(grid);
  // Grid row 0 holds the header, and board r goes to row r + 1.
  for (int r = 0; r < kBoardSlots; ++r) BuildBoardRow(grid, r);
}

void TBoardTable::BuildHeader(QGridLayout* grid) {
  auto* header = new QWidget(this);
  auto* hl = new QHBoxLayout(header);
  hl->setContentsMargins(4, 0, 4, 0);
  auto head = [&](const QString& text, int w) {
    auto* l = new QLabel(text, header);
    if (w) l->setFixedWidth(w);
    hl->addWidget(l);
  };
  head(QString(), kWLine);
  head(QStringLiteral("全二重/半二重："), kWDuplex);
  head(QStringLiteral("スレーブ数："), kWCount);
  head(QStringLiteral("ボーレート："), kWBaud);
  head(QStringLiteral("LF："), kWLf);
  head(QStringLiteral("リトライ数："), kWRetry);
  hl->addStretch();
  grid->addWidget(new QLabel(QStringLiteral("ハードウェアの種類："), this), 0, 0, 1, 2);
  // The header labels line up with the line rows because both use the shared width constants.
  grid->addWidget(header, 0, 2);
}

// Grid row r + 1: the board's number, its kind list and the rows of its lines.
void TBoardTable::BuildBoardRow(QGridLayout* grid, int r) {
  const int gridRow = r + 1;
  grid->addWidget(new QLabel(QString::number(r + 1), this), gridRow, 0, Qt::AlignTop);
  auto* cmb = new QComboBox(this);
  cmb->setObjectName(QStringLiteral("cmbBoard%1").arg(r + 1));
  cmb->setProperty("Tag", r + 1);
  for (const auto& k : BoardKinds) cmb->addItem(QString::fromUtf8(k.Caption));
  cmb->setMinimumWidth(250);
  // activated fires only on a user's choice, not on setCurrentIndex, so code that sets the index
  // calls cmbBoard1Change itself where it needs it.
  connect(cmb, &QComboBox::activated, this, [this, r](int) { cmbBoard1Change(r); });
  cmbBoard[r] = cmb;
  grid->addWidget(cmb, gridRow, 1, Qt::AlignTop);
  auto* linesBox = new QWidget(this);
  auto* vl = new QVBoxLayout(linesBox);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->setSpacing(1);
  for (int l = 0; l < kLinesPerBoard; ++l) {
    BuildLineRow(linesBox, r, l);
    vl->addWidget(rows[r][l].pnl);
  }
  grid->addWidget(linesBox, gridRow, 2);
}

void TBoardTable::BuildLineRow(QWidget* parent, int r, int l) {
  const QString suffix = QStringLiteral("%1_%2").arg(r + 1).arg(l + 1);
  LineRow& row = rows[r][l];
  row.pnl = new QFrame(parent);
  row.pnl->setObjectName(QStringLiteral("pnl") + suffix);
  row.pnl->setAutoFillBackground(true);
  auto* rl = new QHBoxLayout(row.pnl);
  rl->setContentsMargins(4, 1, 4, 1);
  auto* name = new QLabel(QStringLiteral("Line #%1").arg(l + 1), row.pnl);
  name->setFixedWidth(kWLine);
  rl->addWidget(name);

  auto* duplex = new QWidget(row.pnl);
  duplex->setFixedWidth(kWDuplex);
  auto* dl = new QHBoxLayout(duplex);
  dl->setContentsMargins(0, 0, 0, 0);
  row.rdoAll = new QRadioButton(QStringLiteral("全二重"), duplex);
  row.rdoAll->setObjectName(QStringLiteral("rdoAll") + suffix);
  row.rdoHalf = new QRadioButton(QStringLiteral("半二重"), duplex);
  row.rdoHalf->setObjectName(QStringLiteral("rdoHalf") + suffix);
  // Each line gets its own group, so its full and half duplex radios exclude each other.
  auto* group = new QButtonGroup(duplex);
  group->addButton(row.rdoAll);
  group->addButton(row.rdoHalf);
  dl->addWidget(row.rdoAll);
  dl->addWidget(row.rdoHalf);
  rl->addWidget(duplex);

  auto* count = new QWidget(row.pnl);
  count->setFixedWidth(kWCount);
  auto* cl = new QHBoxLayout(count);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(0);
  row.edtStlCnt = new QLineEdit(count);
  row.edtStlCnt->setObjectName(QStringLiteral("edtStlCnt") + suffix);
  // At most two characters are allowed, such as "63" or "-1"; the 1 to 63 range is checked when
  // the edit loses focus.
  row.edtStlCnt->setMaxLength(2);
  row.edtStlCnt->setFixedWidth(36);
  // The table's eventFilter watches this edit for loss of focus.
  row.edtStlCnt->installEventFilter(this);
  row.updStlCnt = new TUpDown(row.edtStlCnt, count);
  row.updStlCnt->setObjectName(QStringLiteral("updStlCnt") + suffix);
  cl->addWidget(row.edtStlCnt);
  cl->addWidget(row.updStlCnt);
  cl->addStretch();
  rl->addWidget(count);

  // The long-frame and retry lists offer 0 to 7, and the list index is the stored value.
  QStringList eight;
  for (int i = 0; i < 8; ++i) eight << QString::number(i);
  auto list = [&](QComboBox*& c, const char* name, const QStringList& items, int width) {
    c = new QComboBox(row.pnl);
    c->setObjectName(QLatin1String(name) + suffix);
    c->addItems(items);
    c->setFixedWidth(width);
    rl->addWidget(c);
  };
  list(row.cmbBaudrate, "cmbBaudrate", {QStringLiteral("3 Mbps"), QStringLiteral("6 Mbps"), QStringLiteral("12 Mbps")},
       kWBaud);
  list(row.cmbLongFrame, "cmbLongFrame", eight, kWLf);
  list(row.cmbRetryCnt, "cmbRetryCnt", eight, kWRetry);
  rl->addStretch();
}

void TBoardTable::Reset(int updown, int retryIndex) {
  for (int r = 0; r < kBoardSlots; ++r) {
    cmbBoard[r]->setCurrentIndex(0);
    for (auto& row : rows[r]) {
      row.rdoAll->setChecked(true);
      row.updStlCnt->SetPosition(updown);
      row.cmbBaudrate->setCurrentIndex(0);
      row.cmbLongFrame->setCurrentIndex(0);
      row.cmbRetryCnt->setCurrentIndex(retryIndex);
      // Values are set first and the widgets then disabled, while marks and panel colours are
      // cleared, so no line looks existing.
      for (QWidget* w : std::initializer_list<QWidget*>{row.rdoAll, row.rdoHalf, row.edtStlCnt, row.updStlCnt,
                                                        row.cmbBaudrate, row.cmbLongFrame, row.cmbRetryCnt})
        w->setEnabled(false);
      row.marked = false;
      row.pnl->setPalette(QPalette());
    }
  }
}

void TBoardTable::cmbBoard1Change(int r) {
  if (r < 0 || r >= kBoardSlots) return;
  const int kind = cmbBoard[r]->currentIndex();
  if (kind < 0 || kind >= vexacfg::kBoardKindCount) return;
  const auto& k = BoardKinds[kind];

  // In the hardware table, a kind with no lines is refused while any later board has lines. One
  // message is shown for each such board, then the list returns to the kind stored in Boards.
  // While LoadFromBoards runs, this check is off.
  if (m_hardware && !m_loading && k.LineCount == 0) {
    bool refused = false;
    for (int later = r + 1; later < kBoardSlots; ++later) {
      const int lk = cmbBoard[later]->currentIndex();
      if (lk > 0 && BoardKinds[lk].LineCount > 0) {
        Beep();
        ErrorYes(this, QStringLiteral("ボード%1が存在する為、\nこのボードを未使用にはできません! ").arg(later + 1));
        refused = true;
      }
    }
    if (refused) {
      cmbBoard[r]->setCurrentIndex(m_model.Boards[r].Kind);
      return;
    }
  }

  const int n = k.LineCount;
  for (int l = 0; l < kLinesPerBoard; ++l) {
    LineRow& row = rows[r][l];
    // Lines beyond the kind's count are disabled, with the up-down resting at 63 in the hardware
    // table and at 0 otherwise.
    if (l >= n) {
      for (QWidget* w : std::initializer_list<QWidget*>{row.rdoAll, row.rdoHalf, row.edtStlCnt, row.updStlCnt,
                                                        row.cmbBaudrate, row.cmbLongFrame, row.cmbRetryCnt})
        w->setEnabled(false);
      row.updStlCnt->SetPosition(m_hardware ? 63 : 0);
      continue;
    }
    // Marked lines keep their duplex setting locked in the hardware table.
    const bool duplexOn = !(m_hardware && row.marked);
    row.rdoAll->setEnabled(duplexOn);
    row.rdoHalf->setEnabled(duplexOn);
    row.edtStlCnt->setEnabled(true);
    row.updStlCnt->setEnabled(true);
    // Enabling shows 63, except that a hardware row keeps a nonzero count it already had: 20
    // stays, 0 becomes 63.
    if (!m_hardware || row.updStlCnt->Position() == 0) row.updStlCnt->SetPosition(63);
    row.cmbBaudrate->setEnabled(k.HasBaudrate != 0);
    row.cmbLongFrame->setEnabled(k.HasLongFrame != 0);
    row.cmbRetryCnt->setEnabled(k.HasRetryCnt != 0);
  }
}

void TBoardTable::LoadFromBoards() {
  m_loading = true;
  for (int r = 0; r < kBoardSlots; ++r) {
    const auto& bc = m_model.Boards[r];
    // A row whose stored kind is unused, out of range or without lines is left as it is.
    if (bc.Kind <= 0 || bc.Kind >= vexacfg::kBoardKindCount || BoardKinds[bc.Kind].LineCount == 0) continue;
    cmbBoard[r]->setCurrentIndex(bc.Kind);
    // Called directly because setCurrentIndex does not emit activated; it enables the lines before
    // the stored values overwrite its defaults.
    cmbBoard1Change(r);
    for (int l = 0; l < kLinesPerBoard; ++l) {
      LineRow& row = rows[r][l];
      const auto& lc = bc.Lines[l];
      row.updStlCnt->SetPosition(lc.StlMax);
      (lc.IdAdd == 1 ? row.rdoHalf : row.rdoAll)->setChecked(true);
      // A speed other than 3, 6 or 12, or a long frame or retry count outside 0 to 7, leaves that
      // list's current choice.
      if (lc.Baudrate == 3)
        row.cmbBaudrate->setCurrentIndex(0);
      else if (lc.Baudrate == 6)
        row.cmbBaudrate->setCurrentIndex(1);
      else if (lc.Baudrate == 12)
        row.cmbBaudrate->setCurrentIndex(2);
      if (lc.LongFrame >= 0 && lc.LongFrame < 8) row.cmbLongFrame->setCurrentIndex(lc.LongFrame);
      if (lc.RetryCnt >= 0 && lc.RetryCnt < 8) row.cmbRetryCnt->setCurrentIndex(lc.RetryCnt);
    }
    // At most the first two lines of a loaded board are marked, which locks their duplex and
    // colours their panel.
    const int existing = std::min(BoardKinds[bc.Kind].LineCount, 2);
    for (int l = 0; l < existing; ++l) {
      LineRow& row = rows[r][l];
      row.marked = true;
      row.rdoAll->setEnabled(false);
      row.rdoHalf->setEnabled(false);
      QPalette pal = row.pnl->palette();
      pal.setColor(QPalette::Window, kMarked);
      row.pnl->setPalette(pal);
    }
  }
  m_loading = false;
}

bool TBoardTable::RowSkipped(int r) const {
  const int kind = cmbBoard[r]->currentIndex();
  // A row counts only if its kind has lines and one of its first three count edits holds a
  // positive number; counts 0, 0, 5 keep the row.
  if (kind <= 0 || kind >= vexacfg::kBoardKindCount || BoardKinds[kind].LineCount == 0) return true;
  for (int l = 0; l < 3; ++l) {
    int n;
    if (EditNumber(rows[r][l].edtStlCnt, n) && n > 0) return false;
  }
  return true;
}

int TBoardTable::ReadRows(vexacfg::BoardSet& out) const {
  out = vexacfg::BoardSet{};
  int next = 0;
  for (int r = 0; r < kBoardSlots; ++r) {
    if (RowSkipped(r)) continue;
    const int kind = cmbBoard[r]->currentIndex();
    auto& bc = out[r];
    // BoardNo numbers the boards read as 1, 2, … in slot order while out keeps slot indexes: used
    // slots 0 and 2 give BoardNo 1 at out[0] and 2 at out[2].
    bc.BoardNo = ++next;
    bc.Kind = kind;
    bc.LineCount = BoardKinds[kind].LineCount;
    // Keep what the hardware dialog showed for values a list had no selection for.
    bc.Lines = m_model.Boards[r].Lines;
    // Only the first two lines are read from the widgets, and any further line keeps the copied
    // values.
    for (int l = 0; l < 2; ++l) {
      const LineRow& row = rows[r][l];
      auto& lc = bc.Lines[l];
      int n = 0;
      if (!EditNumber(row.edtStlCnt, n)) n = 0;
      // Counts are forced into 1 to 63: 70 gives 63, while 0, blank or text gives 1.
      lc.StlMax = n >= 64 ? 63 : (n <= 0 ? 1 : n);
      // Full duplex is stored as IdAdd 2 and half as 1, matching LoadFromBoards, which reads 1 as
      // half.
      lc.IdAdd = row.rdoAll->isChecked() ? 2 : 1;
      static constexpr int kBauds[] = {3, 6, 12};
      const int bi = row.cmbBaudrate->currentIndex();
      // Without a selection, the Baudrate copied from Boards stays.
      if (bi >= 0 && bi < 3) lc.Baudrate = kBauds[bi];
      lc.LongFrame = row.cmbLongFrame->currentIndex();
      lc.RetryCnt = row.cmbRetryCnt->currentIndex();
    }
  }
  return next;
}

bool TBoardTable::Commit() {
  // In the hardware table every enabled count edit must be valid before anything is read.
  if (m_hardware && !CheckAllCounts()) return false;
  vexacfg::BoardSet read;
  const int count = ReadRows(read);
  // The placed-unit check runs for each slot the read set uses, before Boards is replaced, so a
  // refusal leaves Boards untouched.
  if (m_hardware)
    for (int r = 0; r < kBoardSlots; ++r)
      if (read[r].Used() && !CheckOccupied(r)) return false;
  // If no row had a kind with lines and a positive count, nothing is committed.
  if (count == 0) {
    Beep();
    ErrorYes(window(), QStringLiteral("ボードの設定が正しくありません!"));
    return false;
  }
  m_model.Boards = read;
  m_model.BoardCount = count;
  return true;
}

bool TBoardTable::CheckOccupied(int r) {
  const auto& bc = m_model.Boards[r];
  if (!bc.Used()) return true;
  for (int l = 0; l < kLinesPerBoard; ++l) {
    int n;
    // Edits that hold no number, or a count above 62, are skipped.
    if (!EditNumber(rows[r][l].edtStlCnt, n) || n > 62) continue;
    const int from = std::max(n, 0);
    int highest = -1;
    // The scan finds the highest slot at or above the count that holds a unit: count 10 with units
    // in slots 11 and 14 asks for at least 15.
    for (int s = from; s < vexacfg::kSlotsPerLine; ++s)
      if (m_model.Layout[r][l][s].TypeIdx != 0) highest = s;
    if (highest >= 0) {
      Beep();
      ErrorYes(this, QString::asprintf("ボード%d - ライン%d のスレーブ数は%d以上に設定して下さい。", bc.BoardNo, l + 1,
                                       highest + 1));
      return false;
    }
  }
  return true;
}

bool TBoardTable::edtStlCnt1_1Exit(QLineEdit* edit) {
  // Disabled edits belong to lines the kind lacks and pass unchecked.
  if (!edit->isEnabled()) return true;
  int n;
  QString text;
  if (!EditNumber(edit, n))
    text = QStringLiteral("値は整数でなければなりません。");
  else if (n < 1 || n > 63)
    text = QStringLiteral("1から63までの値を指定して下さい。");
  if (text.isEmpty()) return true;
  // The flag holds off the focus-out filter while the message box has focus; afterwards focus
  // returns to the edit.
  checking = true;
  Beep();
  ErrorOk(this, text);
  checking = false;
  edit->setFocus();
  return false;
}

bool TBoardTable::CheckAllCounts() {
  // Checking stops at the first bad edit in board then line order, so only one message shows.
  for (auto& board : rows)
    for (auto& row : board)
      if (!edtStlCnt1_1Exit(row.edtStlCnt)) return false;
  return true;
}

bool TBoardTable::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut && !checking) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    QWidget* next = QApplication::focusWidget();
    // Leaving for a message box or for Cancel does not check.
    const bool toCancel = next && next->objectName() == QLatin1String("btnNo");
    const bool toPopup = !next || next->window() != window();
    // Only watched line edits are checked, and the result is unused here because a refusal itself
    // puts focus back.
    if (edit && !toCancel && !toPopup) edtStlCnt1_1Exit(edit);
  }
  // The event is never consumed, so the edit still handles its own loss of focus.
  return QWidget::eventFilter(watched, e);
}

}  // namespace vexaui
