/*
 * Lays out and edits the document window. It has one tab per used line of each board, and each tab
 * is a scrollable TVexaFrame. The frame paints the teal link (trunks, joining run, one drop per
 * slot and the connector) and holds a picture, a button and a number panel for each slot.
 * TSeqVexaForm builds the pages from the model's document boards in Build and ApplyHardware, and
 * keeps the widgets in step with m_model.Layout through RefreshLine. Mouse, drag, key and dialog
 * edits go through PlaceUnit and then AfterChange. AfterChange renumbers the units, refreshes the
 * view and pushes a TLayoutCommand holding the layout before and after the edit. m_last holds the
 * state the undo stack treats as current.
 */
#include "config-tool/ui/seqvexaform.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include "config-tool/core/inifiles.h"
#include "config-tool/ui/messages.h"
#include "config-tool/ui/onlineslotpainter.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/satelliteform.h"
#include "config-tool/ui/savemessage.h"
#include "config-tool/ui/slvmstform.h"
#include "config-tool/ui/uimodel.h"

namespace vexaui {

using vexacfg::kBoardSlots;
using vexacfg::kSlotsPerLine;
using vexacfg::TBoardConfig;
using vexacfg::TStlRec;

namespace {

// Geometry of the line drawing, in pixels.
constexpr int kColW = 52;        // column pitch of the slot groups at the natural size
constexpr int kMinColW = 42;     // the narrowest pitch: pictures and their numbers still apart
constexpr int kMaxColW = 72;     // the widest pitch a wide window spreads the columns to
constexpr int kPicW = 38;        // picture width
constexpr int kPicH = 40;        // picture height
constexpr int kLinkX = 186;      // where the vertical run joins the two trunks
constexpr int kFirstColX = 200;  // x of column 0
constexpr int kUpperTrunkY = 46;
constexpr int kLowerTrunkY = 282;
constexpr int kRowY[4] = {64, 166, 300, 402};
// At the natural pitch the trunks end at RightX(52) = 200 + 16·52 + 26 + 4 = 1062. That leaves
// room for 16 columns plus the half-column shift of odd rows.
constexpr int kTrunkW = 4;
// Right end of the trunks for a column pitch.
constexpr int RightX(int colW) { return kFirstColX + 16 * colW + colW / 2 + 4; }

// Teal is the colour of every link shape; the two pale colours fill the duplex panel, the first
// for full duplex and the second for half duplex.
const QColor kTeal(0, 128, 128);
const QColor kFullDuplex(226, 254, 226);
const QColor kHalfDuplex(254, 232, 226);

// The background is auto-filled so the Window colour set by SetPanelColour shows through.
QLabel* MakePanel(QWidget* parent, const char* name, const QRect& r) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setGeometry(r);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::Panel);
  l->setFrameShadow(QFrame::Sunken);
  l->setAutoFillBackground(true);
  return l;
}

// The document's copy of a board takes over the number, kind and line count of the board
// settings, and of the lines either every setting or only the duplex and the slave count.
enum class LineFields { DuplexAndCount, All };
void TakeOverBoard(TBoardConfig& doc, const TBoardConfig& now, LineFields fields) {
  doc.BoardNo = now.BoardNo;
  doc.Kind = now.Kind;
  doc.LineCount = now.LineCount;
  for (int l = 0; l < vexacfg::kLinesPerBoard; ++l) {
    if (fields == LineFields::All) {
      doc.Lines[l] = now.Lines[l];
    } else {
      // IdAdd is the field BuildPage reads to tell full duplex (2) from half duplex.
      doc.Lines[l].IdAdd = now.Lines[l].IdAdd;
      doc.Lines[l].StlMax = now.Lines[l].StlMax;
    }
  }
}

// One change of the units: the states before and after it. Pushing it records a change
// already made, so its first redo does nothing.
class TLayoutCommand : public QUndoCommand {
 public:
  TLayoutCommand(TSeqVexaForm* form, TLayoutState before, TLayoutState after)
      : QUndoCommand(QStringLiteral("ユニットの変更")),
        m_form(form),
        m_before(std::move(before)),
        m_after(std::move(after)) {}
  void undo() override { m_form->RestoreLayout(m_before); }
  // QUndoStack::push calls redo at once, but the form already shows m_after, so that first call is
  // skipped. Later redos restore m_after.
  void redo() override {
    if (m_first)
      m_first = false;
    else
      m_form->RestoreLayout(m_after);
  }

 private:
  TSeqVexaForm* m_form;
  TLayoutState m_before, m_after;
  bool m_first = true;
};

}  // namespace

// Setting the palette only when the colour differs means a full refresh touches just the panels
// whose colour changed.
void SetPanelColour(QLabel* panel, const QColor& c) {
  QPalette pal = panel->palette();
  if (pal.color(QPalette::Window) == c) return;
  pal.setColor(QPalette::Window, c);
  panel->setPalette(pal);
}

// ---------------------------------------------------------------------------------------------
// TVexaFrame

TVexaFrame::TVexaFrame(int board, int line, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VexaFrame%1_%2").arg(board + 1).arg(line + 1));
  imgBoard = new TPictureBox(this);
  imgBoard->setObjectName(QStringLiteral("imgBoard"));
  imgBoard->setGeometry(8, 40, 150, 96);

  auto caption = [this](const QString& text, int y) {
    auto* l = new QLabel(text, this);
    l->setGeometry(10, y, 64, 22);
  };
  caption(QStringLiteral("ボード："), 176);
  caption(QStringLiteral("ライン："), 204);
  caption(QStringLiteral("通信："), 232);
  pnBoardNo = MakePanel(this, "pnBoardNo", QRect(76, 176, 80, 22));
  pnLineNo = MakePanel(this, "pnLineNo", QRect(76, 204, 80, 22));
  pnProc = MakePanel(this, "pnProc", QRect(76, 232, 80, 22));

  // The link: trunks, the run that joins them, one drop per slot, and the connector; placed
  // by Relayout for the window's width.
  m_upper = new TShape(QStringLiteral("shpUpperTrunk"), QRectF(), this);
  m_lower = new TShape(QStringLiteral("shpLowerTrunk"), QRectF(), this);
  // The run has a fixed place: it goes from the top of the upper trunk to the bottom of the lower
  // one, 282 - 46 + 4 = 240 pixels high.
  new TShape(QStringLiteral("shpRun"), QRectF(kLinkX, kUpperTrunkY, kTrunkW, kLowerTrunkY - kUpperTrunkY + kTrunkW),
             this);
  for (int s = 0; s < kSlotsPerLine; ++s) {
    // Slots 0–31 are named S1_1_1 to S1_1_32, and the rest start again from S1_2_1 (slot 32).
    const QString name = s < 32 ? QStringLiteral("S1_1_%1").arg(s + 1) : QStringLiteral("S1_2_%1").arg(s - 31);
    m_drops[s] = new TShape(name, QRectF(), this);
    // Each drop carries its slot so paintEvent can leave out the drops of slots at or beyond the
    // line's unit count.
    m_drops[s]->slot = s;
  }
  m_conn1 = new TShape(QStringLiteral("shpConnector1"), QRectF(), this);
  m_conn2 = new TShape(QStringLiteral("shpConnector2"), QRectF(), this);

  // The minimum size is set at the narrowest pitch: RightX(42) + 12 = 909 wide and 402 + 40 + 44 =
  // 486 high.
  setMinimumSize(RightX(kMinColW) + 12, kRowY[3] + kPicH + 44);
  Relayout();
}

// slot / 16 picks the row and slot % 16 the column, and odd rows are shifted half a pitch. At
// pitch 52, slot 17 is row 1, column 1, so x = 200 + 52 + 26 = 278 and y = 166.
QPoint TVexaFrame::SlotPos(int slot) const {
  const int row = slot / 16;
  const int col = slot % 16;
  return {kFirstColX + col * m_colW + (row % 2 ? m_colW / 2 : 0), kRowY[row]};
}

QSize TVexaFrame::sizeHint() const { return {RightX(kColW) + 12, kRowY[3] + kPicH + 44}; }

void TVexaFrame::resizeEvent(QResizeEvent*) {
  // The columns spread over the width the window gives, within the narrowest and widest pitch.
  const int colW = std::clamp((width() - kFirstColX - 16) * 2 / 33, kMinColW, kMaxColW);
  // Resizes that keep the same pitch skip the full relayout.
  if (colW == m_colW) return;
  m_colW = colW;
  Relayout();
}

void TVexaFrame::Relayout() {
  const int right = RightX(m_colW);
  m_upper->rect = QRectF(kLinkX, kUpperTrunkY, right - kLinkX, kTrunkW);
  m_lower->rect = QRectF(kLinkX, kLowerTrunkY, right - kLinkX, kTrunkW);
  for (int s = 0; s < kSlotsPerLine; ++s) {
    const QPoint pos = SlotPos(s);
    const int trunkY = s < 32 ? kUpperTrunkY : kLowerTrunkY;
    // Each drop is 3 pixels wide, centred under its picture, and runs from just below its trunk to
    // 4 pixels into the picture's top. Slots 0–31 hang from the upper trunk and the rest from the
    // lower one.
    m_drops[s]->rect = QRectF(pos.x() + kPicW / 2 - 1, trunkY + kTrunkW, 3, pos.y() - trunkY - kTrunkW + 4);
    const SlotGroup& g = groups[s];
    // Until BuildSlots has made the groups, only the link shapes are placed.
    if (!g.picture) continue;
    g.picture->setGeometry(pos.x(), pos.y(), kPicW, kPicH);
    g.button->setGeometry(pos.x(), pos.y() + kPicH + 1, kPicW, 16);
    g.number->setGeometry(pos.x(), pos.y() + kPicH + 18, kPicW, 16);
  }
  update();
}

void TVexaFrame::PlaceConnector(int lineNo) {
  // From the board's link connector to the start of the upper trunk; line 2 leaves the
  // board lower than line 1.
  const int y = lineNo == 1 ? 70 : 110;
  // The horizontal piece starts at the board picture's right edge (8 + 150 = 158) and runs to the
  // joining run.
  m_conn1->rect = QRectF(158, y, kLinkX - 158 + kTrunkW, kTrunkW);
  m_conn2->rect = QRectF(kLinkX, kUpperTrunkY, kTrunkW, y - kUpperTrunkY + kTrunkW);
  update();
}

// Hidden groups are kept, not deleted, so a later larger count shows them again. This needs
// BuildSlots to have made every group, because no picture pointer is checked here.
void TVexaFrame::ShowSlots(int stlMax) {
  m_stlMax = stlMax;
  update();
  for (int s = 0; s < kSlotsPerLine; ++s) {
    const bool on = s < stlMax;
    groups[s].picture->setVisible(on);
    groups[s].button->setVisible(on);
    groups[s].number->setVisible(on);
  }
}

// Connector shapes have empty rects until PlaceConnector, so they are not painted before it runs.
// m_stlMax also hides the drops of hidden slots.
void TVexaFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::NoPen);
  p.setBrush(kTeal);
  for (QObject* o : children())
    if (auto* shape = qobject_cast<TShape*>(o))
      if (!shape->rect.isEmpty() && shape->slot < m_stlMax) p.drawRect(shape->rect);
}

// ---------------------------------------------------------------------------------------------
// TSeqVexaForm

TSeqVexaForm::TSeqVexaForm(vexacfg::ConfigModel& model, TSlotDialogs dialogs, QObject* messages)
    : m_model(model), m_dialogs(dialogs), m_messages(messages) {
  setObjectName(QStringLiteral("SeqVexaForm"));
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  pgcVexa = new QTabWidget(this);
  pgcVexa->setObjectName(QStringLiteral("pgcVexa"));
  pgcVexa->setDocumentMode(true);  // flat tabs
  // Ctrl+PgDn / Ctrl+PgUp: the next / previous page, wherever the focus is in the document.
  const auto turn = [this](QKeySequence keys, int step) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step] {
      const int n = pgcVexa->count();
      // The index wraps in both directions: on the first of three pages, step -1 gives (0 - 1 + 3)
      // % 3 = 2.
      if (n > 1) pgcVexa->setCurrentIndex((pgcVexa->currentIndex() + step + n) % n);
    });
  };
  turn(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
  turn(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
  lay->addWidget(pgcVexa, 1);
  PrgBar = new QProgressBar(this);
  PrgBar->setObjectName(QStringLiteral("PrgBar"));
  PrgBar->setRange(0, 0);
  PrgBar->setMaximum(1);
  PrgBar->setValue(0);
  PrgBar->setTextVisible(false);
  lay->addWidget(PrgBar);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  lay->addWidget(StatusBar1);
  // The stack's clean state stands for "matches the saved files", so ModifiedChanged reports the
  // inverse of clean.
  m_undo = new QUndoStack(this);
  m_undo->setUndoLimit(100);
  connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { emit ModifiedChanged(!clean); });
  m_onlinePainter = new TOnlineSlotPainter(this, m_model);
}

// The undo stack is a child and goes after this object's own part: clearing it then signals
// cleanChanged, which must no longer reach this half-destroyed form.
TSeqVexaForm::~TSeqVexaForm() { disconnect(m_undo, nullptr, this, nullptr); }

// The hint is the largest minimum size of all frames plus the surrounding bars, so the window can
// open without scrolling.
QSize TSeqVexaForm::sizeHint() const {
  QSize page(0, 0);
  for (const auto& board : m_frames)
    for (const TVexaFrame* f : board)
      if (f) page = page.expandedTo(f->minimumSize());
  // With no pages built there is nothing to measure, so the plain widget hint is used.
  if (page.isEmpty()) return QWidget::sizeHint();
  // The scroll area's frame, the tab bar, the progress bar and the status bar.
  const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
  const int below = PrgBar->sizeHint().height() + StatusBar1->sizeHint().height();
  return {page.width() + frame, page.height() + frame + pgcVexa->tabBar()->sizeHint().height() + below};
}

// When loading fails, m_buildFailed is set so that closeEvent closes without offering to save.
// Pages are made in board order, then line order, so the page index simply counts up.
bool TSeqVexaForm::Build(bool empty) {
  if (empty) {
    m_model.ClearLayout();
  } else if (!vexacfg::LoadVexaIni(m_model)) {
    ErrorYes(this, QStringLiteral("設定ファイルの読み込みに失敗しました!"));
    m_buildFailed = true;
    return false;
  }
  m_model.TakeOverBoards();
  m_model.PageCount = 0;
  int page = 0;
  for (int b = 0; b < kBoardSlots; ++b) {
    const auto& bc = m_model.DocBoards[b];
    if (!bc.Used()) continue;
    for (int l = 0; l < bc.LineCount && l < vexacfg::kLinesPerBoard; ++l) {
      BuildPage(b, l, page);
      ++m_model.PageCount;
      BuildSlots(b, l);
      ++page;
    }
  }
  RefreshSlotColours();
  // This is the baseline for the first undoable change, and clearing the stack leaves nothing to
  // undo back past the loaded document.
  m_last = CaptureLayout();
  m_undo->clear();
  return true;
}

// Out-of-range positions, and lines that have no page, give nullptr.
TVexaFrame* TSeqVexaForm::Frame(int board, int line) const {
  if (board < 0 || board >= kBoardSlots || line < 0 || line >= vexacfg::kLinesPerBoard) return nullptr;
  return m_frames[board][line];
}

void TSeqVexaForm::BuildPage(int board, int line, int pageIndex) {
  const auto& bc = m_model.DocBoards[board];
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("tbsLine%1_%2").arg(board + 1).arg(line + 1));
  auto* frame = new TVexaFrame(board, line, scroll);
  scroll->setWidget(frame);
  scroll->setWidgetResizable(true);  // the drawing follows the window down to its minimum
  // The tab title uses the board's BoardNo, not its slot index b, so ApplyHardware must retitle
  // the tab when numbers move.
  pgcVexa->insertTab(pageIndex, scroll, QString::asprintf("BOARD # %d/LINE # %d", bc.BoardNo, line + 1));
  m_pages[board][line] = scroll;
  m_frames[board][line] = frame;

  frame->pnBoardNo->setText(QString::asprintf("# %d", bc.BoardNo));
  frame->pnLineNo->setText(QString::asprintf("# %d", line + 1));
  const bool full = bc.Lines[line].IdAdd == 2;
  frame->pnProc->setText(full ? QStringLiteral("全二重") : QStringLiteral("半二重"));
  SetPanelColour(frame->pnProc, full ? kFullDuplex : kHalfDuplex);
  // PlaceConnector expects the 1-based line number.
  frame->PlaceConnector(line + 1);
  frame->imgBoard->SetPicture(BoardPicture(bc.Kind));
}

void TSeqVexaForm::BuildSlots(int board, int line) {
  TVexaFrame* frame = m_frames[board][line];
  if (!frame) return;
  const int stlMax = m_model.DocBoards[board].Lines[line].StlMax;
  QFont small = frame->font();
  small.setPixelSize(10);
  for (int s = 0; s < kSlotsPerLine; ++s) {
    // The slot reference is captured by value in each handler, so every signal already knows its
    // slot.
    const TSlotRef at{board, line, s};
    const QPoint pos = frame->SlotPos(s);
    auto& g = frame->groups[s];
    g.picture = new TDragPicture(frame);
    g.picture->setObjectName(QStringLiteral("imgSlot%1").arg(s + 1));
    g.picture->setGeometry(pos.x(), pos.y(), kPicW, kPicH);
    g.picture->setAcceptDrops(true);
    connect(g.picture, &TDragPicture::MouseDown, this,
            [this, at](TDragPicture*, Qt::MouseButton button) { SlotMouseDown(at, button); });
    // A drag inside the document copies the unit: the source keeps it.
    connect(g.picture, &TDragPicture::StartDrag, this, [this, at](TDragPicture*) { SetCurrent(at); });
    connect(g.picture, &TDragPicture::Dropped, this, [this, at](TDragPicture* pic) { SlotDrop(pic, at); });

    g.button = new QToolButton(frame);
    g.button->setObjectName(QStringLiteral("btnSlot%1").arg(s + 1));
    g.button->setAutoRaise(true);
    g.button->setText(QString::number(s + 1));
    g.button->setFont(small);
    g.button->setGeometry(pos.x(), pos.y() + kPicH + 1, kPicW, 16);
    // The Slot property is what eventFilter reads to find which slot a key press belongs to.
    g.button->setProperty("Slot", QVariant::fromValue(at));
    g.button->setFocusPolicy(Qt::TabFocus);
    g.button->installEventFilter(this);
    connect(g.button, &QToolButton::clicked, this, [this, at] { SlotButtonClick(at); });

    g.number = MakePanel(frame, "", QRect(pos.x(), pos.y() + kPicH + 18, kPicW, 16));
    g.number->setObjectName(QStringLiteral("pnNo%1").arg(s + 1));
    g.number->setFont(small);
  }
  // The groups must exist before ShowSlots and RefreshLine, which both work on every group of the
  // line.
  frame->Relayout();
  frame->ShowSlots(stlMax);
  RefreshLine(board, line);
}

void TSeqVexaForm::RemoveLines(int board, int from, int to) {
  const TStlRec empty = m_model.EmptySlot();
  for (int line = to - 1; line >= from; --line) {
    if (QWidget* page = m_pages[board][line]) {
      pgcVexa->removeTab(pgcVexa->indexOf(page));
      delete page;  // frees the drawing and its slot groups
    }
    m_pages[board][line] = nullptr;
    m_frames[board][line] = nullptr;
    for (auto& slot : m_model.Layout[board][line]) slot = empty;
    --m_model.PageCount;
  }
}

// Suppose pages exist for (0,0), (0,1) and (2,0) at indices 0–2. PageIndexAfter(1, 0) walks past
// board 0 to reach index 2 and returns there, so the new page goes before board 2's page.
int TSeqVexaForm::PageIndexAfter(int board, int line) const {
  // Right after the last existing page of the boards and lines before (board, line).
  int index = 0;
  for (int b = 0; b < kBoardSlots; ++b)
    for (int l = 0; l < vexacfg::kLinesPerBoard; ++l) {
      if (b > board || (b == board && l >= line)) return index;
      if (m_pages[b][l]) index = pgcVexa->indexOf(m_pages[b][l]) + 1;
    }
  return index;
}

// Brings the document boards (DocBoards) in line with the boards found now (Boards). A board that
// went away loses all its pages. A board with fewer lines loses its extra pages. Otherwise every
// setting is taken over, existing pages are retitled, and new lines get pages at their place in
// order.
void TSeqVexaForm::ApplyHardware() {
  auto& now = m_model.Boards;
  auto& old = m_model.DocBoards;
  for (int i = 0; i < kBoardSlots; ++i) {
    auto& o = old[i];
    const auto& n = now[i];
    if (!n.Used()) {
      if (o.Used()) {
        RemoveLines(i, 0, o.LineCount);
        TakeOverBoard(o, n, LineFields::DuplexAndCount);
      }
      continue;
    }
    // For lines both versions have, only a changed unit count needs a redraw.
    const int common = o.Used() ? std::min(o.LineCount, n.LineCount) : 0;
    for (int l = 0; l < common; ++l)
      if (o.Lines[l].StlMax != n.Lines[l].StlMax && m_frames[i][l]) m_frames[i][l]->ShowSlots(n.Lines[l].StlMax);
    if (o.Used() && n.LineCount < o.LineCount) {
      RemoveLines(i, n.LineCount, o.LineCount);
      TakeOverBoard(o, n, LineFields::DuplexAndCount);
      continue;
    }
    // oldLines is read before TakeOverBoard makes o equal to n; after that only the new count
    // remains.
    const int oldLines = o.Used() ? o.LineCount : 0;
    TakeOverBoard(o, n, LineFields::All);
    for (int l = 0; l < oldLines; ++l)
      if (TVexaFrame* f = m_frames[i][l]) {
        f->imgBoard->SetPicture(BoardPicture(o.Kind));
        // Board numbers may have moved up when an earlier board went away.
        f->pnBoardNo->setText(QString::asprintf("# %d", o.BoardNo));
        pgcVexa->setTabText(pgcVexa->indexOf(m_pages[i][l]),
                            QString::asprintf("BOARD # %d/LINE # %d", o.BoardNo, l + 1));
      }
    for (int l = oldLines; l < n.LineCount; ++l) {
      BuildPage(i, l, PageIndexAfter(i, l));
      ++m_model.PageCount;
      BuildSlots(i, l);
    }
  }
  RefreshSlotColours();
  PostMsg(m_messages, MsgRefreshList);
  // Undo does not cross a change of the boards; the document now differs from its files.
  m_last = CaptureLayout();
  // The note appears only when there was history to lose.
  if (m_undo->count() > 0)
    StatusBar1->showMessage(
        QStringLiteral("ハードウェアの設定を変更したため、元に戻す (Ctrl+Z) の履歴は消去されました"), 15000);
  m_undo->clear();
  // resetClean leaves the stack with no clean state, so the document counts as modified until it
  // is saved.
  m_undo->resetClean();
}

// An empty slot shows the empty head picture, and multi-function units (MstFlg 1 or 2) show the
// module picture. Continuation slots (not Head) show the member picture. A missing variant falls
// back to the head picture.
TPicture TSeqVexaForm::SlotPicture(const TStlRec& rec) {
  const int t = rec.TypeIdx;
  if (t == 0) return UnitPicture(0, PicVariant::Head);
  if (rec.MstFlg == 1 || rec.MstFlg == 2)
    return UnitPicture(t, HasUnitPicture(t, PicVariant::Module) ? PicVariant::Module : PicVariant::Head);
  if (!rec.Head) return UnitPicture(t, HasUnitPicture(t, PicVariant::Member) ? PicVariant::Member : PicVariant::Head);
  return UnitPicture(t, PicVariant::Head);
}

// Slot numbers are shown 1-based as IDs, so slot 0 is ID 1.
QString TSeqVexaForm::SlotText(const TStlRec& rec, int slot) {
  const QString id = QStringLiteral("ID %1").arg(slot + 1);
  if (rec.TypeIdx == 0) return id + QStringLiteral(": 空き");
  QString text = id + QStringLiteral(": ") + QString::fromStdString(rec.Info.TypeName);
  if (rec.MstFlg == 1 || rec.MstFlg == 2) text += QStringLiteral(" (多機能ユニット)");
  text += QStringLiteral("  型式 %1  品名 %2  ユニット番号 %3  ID %4")
              .arg(QString::fromStdString(rec.UnitType.Model), QString::fromStdString(rec.UnitType.Name))
              .arg(rec.UnitNo)
              .arg(QString::fromStdString(rec.IdList));
  return text;
}

// MstFlg 2 gets its own colour, the head of a placed unit another, and every other slot the pale
// default.
QColor TSeqVexaForm::NumberColour(const TStlRec& rec) {
  if (rec.MstFlg == 2) return QColor(255, 128, 64);
  if (rec.TypeIdx != 0 && rec.Head) return QColor(255, 198, 170);
  return QColor(247, 254, 194);
}

// Each widget is compared before it is set, so a refresh of all lines only changes slots whose
// state differs. The number panel stays blank for empty slots and for UnitNo below 1.
void TSeqVexaForm::RefreshLine(int board, int line) {
  TVexaFrame* frame = Frame(board, line);
  if (!frame) return;
  const auto& lineSlots = m_model.Layout[board][line];
  for (int s = 0; s < kSlotsPerLine; ++s) {
    const TStlRec& rec = lineSlots[s];
    auto& g = frame->groups[s];
    if (!g.picture) continue;
    g.picture->SetPicture(SlotPicture(rec));
    const QString text = rec.TypeIdx != 0 && rec.UnitNo >= 1 ? QString::number(rec.UnitNo) : QString();
    if (g.number->text() != text) g.number->setText(text);
    SetPanelColour(g.number, NumberColour(rec));
    const QString about = SlotText(rec, s);
    if (g.picture->toolTip() != about) {
      g.picture->setToolTip(about);
      g.picture->setStatusTip(about);
    }
  }
  m_onlinePainter->PaintLine(board, line);
}

// Lines without a page return at once inside RefreshLine.
void TSeqVexaForm::RefreshSlotColours() {
  for (int b = 0; b < kBoardSlots; ++b)
    for (int l = 0; l < vexacfg::kLinesPerBoard; ++l) RefreshLine(b, l);
}

// The record is copied, so edits of CurrentUnit.Rec (channel count, dialog settings) do not reach
// the layout until something places them.
void TSeqVexaForm::SetCurrent(const TSlotRef& at) {
  if (!at.Valid()) return;
  m_model.CurrentUnit.Rec = m_model.Layout[at.Board][at.Line][at.Slot];
  m_model.CurrentUnit.Board = at.Board;
  m_model.CurrentUnit.Line = at.Line;
  m_model.CurrentUnit.Slot = at.Slot;
}

// The board and line are checked with slot 0. A valid line with a slot that is invalid or beyond
// StlMax only switches the tab and still returns true.
bool TSeqVexaForm::GoToSlot(const TSlotRef& at) {
  if (!vexacfg::ValidSlot(at.Board, at.Line, 0) || !m_pages[at.Board][at.Line]) return false;
  pgcVexa->setCurrentWidget(m_pages[at.Board][at.Line]);
  if (!at.Valid() || at.Slot >= m_model.DocBoards[at.Board].Lines[at.Line].StlMax) return true;
  SetCurrent(at);
  if (TVexaFrame* frame = m_frames[at.Board][at.Line]) {
    if (QToolButton* button = frame->groups[at.Slot].button) {
      button->setFocus(Qt::OtherFocusReason);
      if (auto* scroll = qobject_cast<QScrollArea*>(m_pages[at.Board][at.Line])) scroll->ensureWidgetVisible(button);
    }
  }
  StatusBar1->showMessage(SlotText(m_model.Layout[at.Board][at.Line][at.Slot], at.Slot));
  return true;
}

// Runs after every edit attempt, refused ones too. Comparing with m_last keeps attempts that
// changed nothing off the undo stack.
void TSeqVexaForm::AfterChange(int board, int line) {
  vexacfg::RenumberUnits(m_model);
  vexacfg::RebuildIdLists(m_model, board, line);
  RefreshSlotColours();
  PostMsg(m_messages, MsgRefreshList);
  // A change that changed something can be undone.
  TLayoutState now = CaptureLayout();
  if (now == m_last) return;
  m_undo->push(new TLayoutCommand(this, m_last, now));
  m_last = std::move(now);
}

TLayoutState TSeqVexaForm::CaptureLayout() const { return {m_model.Layout, m_model.UnitModules}; }

// Used by undo and redo. Setting m_last here makes the next AfterChange compare against the
// restored state.
void TSeqVexaForm::RestoreLayout(const TLayoutState& state) {
  m_model.Layout = state.Layout;
  m_model.UnitModules = state.UnitModules;
  m_last = state;
  RefreshSlotColours();
  PostMsg(m_messages, MsgRefreshList);
}

void TSeqVexaForm::SlotMouseDown(const TSlotRef& at, Qt::MouseButton button) {
  SetCurrent(at);
  if (button == Qt::RightButton) UnitDialog(at);
}

// Only the first slot of a unit opens the dialog.
void TSeqVexaForm::UnitDialog(const TSlotRef& at) {
  if (!at.Valid()) return;
  SetCurrent(at);
  const int b = at.Board, l = at.Line, s = at.Slot;
  if (!m_model.Layout[b][l][s].IsUnitHead()) return;
  TStlRec& edited = m_model.CurrentUnit.Rec;
  // The setting is placed when the dialog's OK is pressed; one the slot cannot take is put back
  // and its reason goes to the dialog, which stays open.
  const auto place = [this, b, l, s](const TStlRec& setting) -> QString {
    TStlRec& slot = m_model.Layout[b][l][s];
    // A slot that belongs to a multi-function unit is accepted as it stands, without changes.
    if (slot.MstFlg != 0) return {};
    const TStlRec prev = slot;
    slot.ChannelCount = setting.ChannelCount;
    slot.UnitType = setting.UnitType;
    QString why;
    // The notifier only records the last reason PlaceUnit gives, so the dialog can show it.
    TUiNotifier notify(nullptr, [&why](const QString& reason) { why = reason; });
    if (vexacfg::PlaceUnit(m_model, b, l, prev, s, &notify)) return {};
    m_model.Layout[b][l][s] = prev;
    return why.isEmpty() ? QStringLiteral("このスロットには置けません") : why;
  };
  // If the dialog is cancelled, nothing was placed and AfterChange finds no change to record.
  m_dialogs.unit->Edit(edited, place);
  AfterChange(b, l);
}

bool TSeqVexaForm::eventFilter(QObject* watched, QEvent* e) {
  // The context-menu key (or Shift+F10) on a slot button opens the unit dialog of its slot,
  // as the right button on its picture does, so units can be set without the mouse.
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    // Shift+F10 counts only with Shift alone; Ctrl+Shift+F10 does not open the dialog.
    const bool menuKey = k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier);
    const QVariant at = watched->property("Slot");
    if (menuKey && at.isValid()) {
      UnitDialog(at.value<TSlotRef>());
      return true;
    }
    // Only objects with a Slot property, the slot buttons, reach KeyOnSlot.
    if (at.isValid() && KeyOnSlot(at.value<TSlotRef>(), *k)) return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TSeqVexaForm::SlotDrop(TDragPicture* pic, const TSlotRef& at) {
  if (!at.Valid()) return;
  const int b = at.Board, l = at.Line, s = at.Slot;
  TStlRec cur = m_model.CurrentUnit.Rec;
  TStlRec& target = m_model.Layout[b][l][s];
  // The source must be a unit's head outside any multi-function unit. Dropping a unit onto a slot
  // that already holds the same type and unit number (itself) does nothing.
  if (!cur.Head || cur.MstFlg != 0 || (target.TypeIdx == cur.TypeIdx && target.UnitNo == cur.UnitNo)) return;
  if (!target.Head || target.MstFlg != 0) {
    const QString owner = QString::fromStdString(target.Info.TypeName);
    SayRefused(target.MstFlg != 0
                   ? QStringLiteral("ID %1は多機能ユニットの一部のため置けません").arg(s + 1)
                   : QStringLiteral("ID %1は%2ユニットの続きのIDのため置けません").arg(s + 1).arg(owner));
    Beep();
    return;
  }
  // The placed copy gets the type's default channel count, and CurrentUnit is updated to match.
  cur.ChannelCount = vexacfg::DefaultChannelCount(cur);
  m_model.CurrentUnit.Rec.ChannelCount = cur.ChannelCount;
  const TStlRec prev = target;
  target = cur;
  // The head picture is shown before placing. If PlaceUnit refuses, the slot's record and picture
  // are put back and the reason goes to the status bar.
  pic->SetPicture(UnitPicture(cur.TypeIdx, PicVariant::Head));
  TUiNotifier notify(nullptr, [this](const QString& why) { SayRefused(why); });
  if (!vexacfg::PlaceUnit(m_model, b, l, prev, s, &notify)) {
    m_model.Layout[b][l][s] = prev;
    pic->SetPicture(SlotPicture(prev));
  }
  AfterChange(b, l);
}

// Returning false lets the key go on to the button as usual.
bool TSeqVexaForm::KeyOnSlot(const TSlotRef& at, const QKeyEvent& k) {
  if (!at.Valid()) return false;
  TDragPicture* pic = m_frames[at.Board][at.Line] ? m_frames[at.Board][at.Line]->groups[at.Slot].picture : nullptr;
  if (!pic) return false;
  const TStlRec& rec = m_model.Layout[at.Board][at.Line][at.Slot];
  // Insert offers the palette's unit types; the one chosen is placed as if dropped.
  if (k.key() == Qt::Key_Insert && k.modifiers() == Qt::NoModifier) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuPlaceType"));
    // Lists types 1 to kUnitTypeCount - 1, skipping kSio and kSub; type 0, the empty type, is left
    // to Delete.
    for (int t = 1; t < vexacfg::kUnitTypeCount; ++t) {
      if (t == vexacfg::kSio || t == vexacfg::kSub) continue;  // not on the palette either
      QAction* a = menu.addAction(QString::fromStdString(vexacfg::UnitTypes()[t].TypeName));
      a->setObjectName(QStringLiteral("PlaceType_") + a->text());
      a->setData(t);
    }
    const QWidget* button = m_frames[at.Board][at.Line]->groups[at.Slot].button;
    const QAction* chosen = menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    // A dismissed menu still consumes the key, and a type out of range is ignored.
    if (!chosen) return true;
    const int t = chosen->data().toInt();
    if (t <= 0 || t >= vexacfg::kUnitTypeCount) return true;
    m_model.CurrentUnit.Rec = m_model.Palette[static_cast<size_t>(t)];
    SlotDrop(pic, at);
    return true;
  }
  // Delete removes the unit, as the empty type dropped from the palette does.
  if (k.key() == Qt::Key_Delete && k.modifiers() == Qt::NoModifier) {
    m_model.CurrentUnit.Rec = m_model.Palette[0];
    SlotDrop(pic, at);
    return true;
  }
  // Ctrl+C takes the unit of the slot, Ctrl+V places one like it, as a drag inside the document
  // does (with Delete on the first slot, a move).
  if (k.matches(QKeySequence::Copy)) {
    // Only the head of a unit outside any multi-function unit can be copied.
    if (!rec.IsUnitHead() || rec.MstFlg != 0) {
      Beep();
      return true;
    }
    // The copy stays until the next Ctrl+C and can be pasted on any line.
    m_copied = rec;
    m_hasCopy = true;
    StatusBar1->showMessage(QStringLiteral("ID %1 の %2 ユニットをコピーしました (Ctrl+V で配置)")
                                .arg(at.Slot + 1)
                                .arg(QString::fromStdString(rec.Info.TypeName)),
                            15000);
    return true;
  }
  if (k.matches(QKeySequence::Paste)) {
    if (!m_hasCopy) {
      Beep();
      return true;
    }
    m_model.CurrentUnit.Rec = m_copied;
    SlotDrop(pic, at);
    return true;
  }
  return false;
}

void TSeqVexaForm::SayRefused(const QString& why) {
  StatusBar1->showMessage(QStringLiteral("配置できません: ") + why, 15000);
}

// The module dialog opens for an empty slot or a slot with MstFlg 2. AfterChange runs either way
// and records a change only if the dialog made one.
void TSeqVexaForm::SlotButtonClick(const TSlotRef& at) {
  if (!at.Valid()) return;
  SetCurrent(at);
  const TStlRec& rec = m_model.Layout[at.Board][at.Line][at.Slot];
  if ((rec.TypeIdx == 0 && rec.MstFlg == 0) || rec.MstFlg == 2) m_dialogs.modules->Edit(at);
  AfterChange(at.Board, at.Line);
}

// The ini files are written first and VexaConfig.dat only after them. The stack is marked clean
// only when both succeed. An optional m_saveCheck can veto the save before anything is written.
bool TSeqVexaForm::Save() {
  if (m_saveCheck && !m_saveCheck()) return false;
  std::string error;
  TProgressFunction progress([this](int max, int pos) {
    PrgBar->setMaximum(std::max(1, max));
    PrgBar->setValue(pos);
  });
  vexacfg::TSaveReport report;
  const bool written = vexacfg::SaveVexaIni(m_model, &progress, &error, &report);
  // The bar is reset whether or not the write worked.
  PrgBar->setValue(0);
  if (!written) {
    // The save stopped at a file; every file after it, VexaConfig.dat too, was not written.
    report.push_back({vexacfg::kConfigDatName, vexacfg::TFileSaveResult::Status::NotWritten, {}, 0});
    ErrorYes(this, SaveFailureText(report));
    return false;
  }
  if (!vexacfg::SaveConfigDat(m_model, &error, &report)) {
    ErrorYes(this, QStringLiteral("VexaConfig.datの書き込みに失敗しました!\n") + SaveFailureText(report));
    return false;
  }
  m_undo->setClean();
  return true;
}

// Save points the model at the given folder for this one write and then restores the document's
// own folder.
bool TSeqVexaForm::SaveCopyTo(const std::string& folder) {
  const std::string own = m_model.OutputFolder;
  const bool wasClean = m_undo->isClean();
  m_model.SetOutputFolder(folder);
  const bool written = Save();
  m_model.SetOutputFolder(own);
  // Save marked the stack clean. If the document had unsaved changes before, they are still
  // unsaved in its own files, so the clean state is dropped again.
  if (!wasClean) m_undo->resetClean();  // the document's own files are still the old ones
  return written;
}

bool TSeqVexaForm::AskSave(QWidget* parent) {
  Beep();
  const auto answer = ShowMessage(parent, QMessageBox::Question, QStringLiteral("設定の保存を行ないますか？"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // Answering No returns true, so the caller closes without saving.
  if (answer == QMessageBox::Cancel) return false;
  // A save that failed keeps the document open: closing would lose what was not written.
  return answer != QMessageBox::Yes || Save();
}

void TSeqVexaForm::closeEvent(QCloseEvent* e) {
  // Asking is skipped when the build failed or when a message started the close.
  if (!m_buildFailed && !m_closingByMessage && !AskSave(this)) {
    e->ignore();
    return;
  }
  // The layout is cleared before the close is announced, so receivers of Closing and
  // MsgDocumentClosed see an empty layout.
  m_model.ClearLayout();
  emit Closing();
  PostMsg(m_messages, MsgDocumentClosed);
  e->accept();
}

}  // namespace vexaui
