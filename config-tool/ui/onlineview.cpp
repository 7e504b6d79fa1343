#include "config-tool/ui/onlineview.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "config-tool/ui/messages.h"
#include "support/wire/device_layout.h"

namespace vexaui {

namespace {

enum Column { ColUnit, ColBoard, ColLine, ColIds, ColState, ColStatus, ColOutput, ColInput, ColWhy, ColCount };

QString Words(const QVector<quint16>& words) {
  QStringList out;
  for (quint16 w : words) out << QString::asprintf("%04Xh", w);
  return out.join(QLatin1Char(' '));
}

// The states in the order the legend lists them.
constexpr TOnlineState kLegend[] = {TOnlineState::Answering, TOnlineState::Silent,        TOnlineState::Trouble,
                                    TOnlineState::Stray,     TOnlineState::NotConfigured, TOnlineState::Unknown};

QString LineName(int board, int line) { return QStringLiteral("ボード%1 ライン%2").arg(board).arg(line); }

// How the running link differs from the folder's files, as far as the words tell: a line
// started with another highest ID, IDs that answer where the files have no unit. Empty when
// nothing tells.
QString LinkDifference(const TOnlineSnapshot& s) {
  if (!s.LinesStarted() || s.Orphaned()) return {};
  QStringList found;
  for (const TOnlineLine& l : s.lines) {
    if (l.maxId > 0 && l.stlMax >= 0 && l.maxId != l.stlMax)
      found << QStringLiteral("%1 は最大ID %2 で動作 (ファイルでは %3)")
                   .arg(LineName(l.board, l.line))
                   .arg(l.maxId)
                   .arg(l.stlMax);
    QStringList stray;
    for (int id = 1; id <= l.maxId && id < l.idStatus.size(); ++id)
      if (OnlineSlotState(s, l.board, l.line, id, nullptr, nullptr) == TOnlineState::Stray)
        stray << QString::number(id);
    if (!stray.isEmpty())
      found << QStringLiteral("%1 のID %2 が応答 (ファイルにはユニットなし)")
                   .arg(LineName(l.board, l.line), stray.join(QLatin1Char(',')));
  }
  if (found.isEmpty()) return {};
  return QStringLiteral("リンクはこのフォルダのファイルとは別の構成で開始されています: ") +
         found.join(QStringLiteral("、")) + QStringLiteral("。");
}

void SetCell(QTableWidget* t, int row, int col, const QString& text) {
  QTableWidgetItem* item = t->item(row, col);
  if (!item) {
    item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t->setItem(row, col, item);
  } else if (item->text() != text) {
    item->setText(text);
  }
}

}  // namespace

TOnlineView::TOnlineView(QWidget* parent) : QDockWidget(QStringLiteral("オンライン表示"), parent) {
  setObjectName(QStringLiteral("OnlineDock"));
  // Shown and hidden by the 表示 menu's toggle only, so the watch never runs unseen.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget(this);
  auto* lay = new QVBoxLayout(body);
  lay->setContentsMargins(4, 4, 4, 4);
  auto* top = new QHBoxLayout;
  lblOnline = new QLabel(body);
  lblOnline->setObjectName(QStringLiteral("lblOnline"));
  lblOnline->setWordWrap(true);
  top->addWidget(lblOnline, 1);
  btnStart = new QPushButton(QStringLiteral("ラインを開始(&S)..."), body);
  btnStart->setObjectName(QStringLiteral("btnOnlineStart"));
  btnStart->setVisible(false);
  top->addWidget(btnStart);
  btnStop = new QPushButton(QStringLiteral("ラインを停止(&T)..."), body);
  btnStop->setObjectName(QStringLiteral("btnOnlineStop"));
  btnStop->setVisible(false);
  top->addWidget(btnStop);
  btnRestart = new QPushButton(QStringLiteral("再起動(&R)"), body);
  btnRestart->setObjectName(QStringLiteral("btnOnlineRestart"));
  btnRestart->setVisible(false);
  top->addWidget(btnRestart);
  lay->addLayout(top);
  lblOnlineNote = new QLabel(body);
  lblOnlineNote->setObjectName(QStringLiteral("lblOnlineNote"));
  lblOnlineNote->setWordWrap(true);
  lblOnlineNote->setVisible(false);
  lay->addWidget(lblOnlineNote);
  // What each colour of the slots and the table means.
  auto* legend = new QHBoxLayout;
  legend->setSpacing(4);
  for (TOnlineState state : kLegend) {
    auto* key = new QLabel(OnlineStateText(state), body);
    key->setObjectName(QStringLiteral("lblLegend_") + QLatin1String(OnlineStateName(state)));
    key->setAutoFillBackground(true);
    QPalette pal = key->palette();
    pal.setColor(QPalette::Window, OnlineColour(state));
    pal.setColor(QPalette::WindowText, Qt::black);
    key->setPalette(pal);
    key->setFrameShape(QFrame::Box);  // the light colours stand apart from the dock's own
    key->setContentsMargins(3, 0, 3, 0);
    legend->addWidget(key);
  }
  legend->addStretch(1);
  lay->addLayout(legend);
  tblOnline = new QTableWidget(0, ColCount, body);
  tblOnline->setObjectName(QStringLiteral("tblOnline"));
  tblOnline->setHorizontalHeaderLabels({QStringLiteral("ユニット"), QStringLiteral("ボード"), QStringLiteral("ライン"),
                                        QStringLiteral("ID"), QStringLiteral("状態"), QStringLiteral("状態ワード"),
                                        QStringLiteral("出力"), QStringLiteral("入力"), QStringLiteral("内容")});
  tblOnline->verticalHeader()->setVisible(false);
  // Every column as wide as its texts (the table scrolls sideways when the dock is narrower).
  tblOnline->horizontalHeader()->setStretchLastSection(false);
  tblOnline->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblOnline->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblOnline->setWordWrap(false);
  // The trend beside the table, so that the dock leaves the document its height.
  auto* split = new QSplitter(Qt::Horizontal, body);
  split->setObjectName(QStringLiteral("splOnline"));
  split->addWidget(tblOnline);
  trend = new TOnlineTrend(split);
  split->addWidget(trend);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  lay->addWidget(split, 1);
  setWidget(body);
  connect(tblOnline, &QTableWidget::itemSelectionChanged, this, [this] {
    const QList<QTableWidgetItem*> chosen = tblOnline->selectedItems();
    const QTableWidgetItem* name = chosen.isEmpty() ? nullptr : tblOnline->item(chosen.first()->row(), ColUnit);
    const QString unit = name ? name->text() : QString();
    if (unit != trend->Unit()) trend->SetUnit(unit);
  });

  m_watch = new TOnlineWatch(this);
  connect(m_watch, &TOnlineWatch::Snapshot, this, &TOnlineView::Show);
  connect(m_watch, &TOnlineWatch::Ended, this, &TOnlineView::Ended);
  connect(btnStart, &QPushButton::clicked, this, &TOnlineView::AskStart);
  connect(btnStop, &QPushButton::clicked, this, &TOnlineView::AskStop);
  connect(btnRestart, &QPushButton::clicked, this, [this] { Run(m_watch->StartsLines()); });
}

void TOnlineView::Begin(TOnlineSlotPainter* painter, const QString& folder) {
  End();
  m_painter = painter;
  m_folder = folder;
  tblOnline->setRowCount(0);
  m_last = TOnlineSnapshot{};
  m_sizedStarted = false;
  m_linkNote.clear();
  trend->SetUnit(QString());
  UpdateNote();
  painter->SetOn(true);
  Run(false);
}

void TOnlineView::End() {
  m_watch->Stop();
  if (m_painter) m_painter->SetOn(false);
  m_painter = nullptr;
  btnStart->setVisible(false);
  btnStop->setVisible(false);
  btnRestart->setVisible(false);
}

void TOnlineView::Run(bool startLines) {
  btnStart->setVisible(false);
  btnStop->setVisible(false);
  btnRestart->setVisible(false);
  if (m_painter) m_painter->Show(nullptr);
  if (!m_watch->Start(m_folder, startLines)) {
    SetState(QStringLiteral("オンライン表示: ") + m_watch->Error());
    btnRestart->setVisible(true);
    return;
  }
  SetState(QStringLiteral("オンライン表示: %1 のリンクを読んでいます...").arg(QDir::toNativeSeparators(m_folder)));
}

void TOnlineView::Show(const TOnlineSnapshot& s) {
  if (!m_painter) return;
  m_painter->Show(&s);
  FillTable(s);
  trend->Add(s);
  const QString note = LinkDifference(s);
  if (note != m_linkNote) {
    m_linkNote = note;
    UpdateNote();
  }
  // A link that does not cycle is said once, for its lines, in the dock's title and the status
  // line; their units show 異常, not as one time-out each.
  QStringList down;
  for (const TOnlineLine& l : s.lines)
    if (l.down && s.LinesStarted() && !s.Orphaned()) down << LineName(l.board, l.line);
  const QString title =
      down.isEmpty() ? QStringLiteral("オンライン表示") : QStringLiteral("オンライン表示 - リンクダウン");
  if (windowTitle() != title) setWindowTitle(title);
  btnStop->setVisible(s.Orphaned());
  if (s.Orphaned()) {
    // Nothing stops them on its own: the application that started them is gone.
    btnStart->setVisible(false);
    SetState(
        QStringLiteral("オンライン表示: ラインが開始されたままですが、libVexaを使うアプリケーションがありません "
                       "(アプリケーションが強制終了された?)。[ラインを停止] (vexactl stop) で停止します。"));
    return;
  }
  if (!s.LinesStarted()) {
    // Nothing is changed on the link unasked: the user starts the lines, or an application does
    // (the watch attaches as soon as one holds libVexa).
    btnStart->setVisible(true);
    SetState(
        QStringLiteral("オンライン表示: ラインは開始されていません (libVexaを使うアプリケーションがありません)。"
                       "アプリケーションが起動すると表示を始めます。"));
    return;
  }
  btnStart->setVisible(false);
  int counts[6] = {};
  for (const TOnlineUnit& u : s.units) ++counts[static_cast<int>(OnlineUnitState(s, u))];
  const QString tally = QStringLiteral("応答あり %1  無応答 %2  異常 %3 (ユニット %4)")
                            .arg(counts[static_cast<int>(TOnlineState::Answering)])
                            .arg(counts[static_cast<int>(TOnlineState::Silent)])
                            .arg(counts[static_cast<int>(TOnlineState::Trouble)])
                            .arg(s.units.size());
  // A link that does not cycle is said once, for its lines; their units show 異常, not as eight
  // time-outs.
  if (!down.isEmpty()) {
    SetState(QStringLiteral("オンライン表示: リンクダウン (%1)  ").arg(down.join(QStringLiteral(", "))) + tally);
    return;
  }
  SetState(QStringLiteral("オンライン表示: ") + tally);
}

void TOnlineView::FillTable(const TOnlineSnapshot& s) {
  // The columns fit their texts once per unit list, and again when the words first come.
  const bool resize = tblOnline->rowCount() != s.units.size() || s.LinesStarted() != m_sizedStarted;
  m_sizedStarted = s.LinesStarted();
  tblOnline->setUpdatesEnabled(false);
  tblOnline->setRowCount(static_cast<int>(s.units.size()));
  const bool sameStart = s.startedBy == m_last.startedBy;
  for (int r = 0; r < s.units.size(); ++r) {
    const TOnlineUnit& u = s.units[r];
    // A row whose unit reads as before keeps its cells.
    if (!resize && sameStart && r < m_last.units.size() && m_last.units[r] == u) continue;
    QStringList ids;
    for (int id : u.ids) ids << QString::number(id);
    SetCell(tblOnline, r, ColUnit, u.name);
    SetCell(tblOnline, r, ColBoard, QString::number(u.board));
    SetCell(tblOnline, r, ColLine, QString::number(u.line));
    SetCell(tblOnline, r, ColIds, ids.join(QLatin1Char(',')));
    const TOnlineState state = OnlineUnitState(s, u);
    SetCell(tblOnline, r, ColState, OnlineStateText(state));
    QTableWidgetItem* stateItem = tblOnline->item(r, ColState);
    const QColor colour = OnlineColour(state);
    if (stateItem->background().color() != colour) stateItem->setBackground(colour);
    SetCell(tblOnline, r, ColStatus, u.read ? Words(u.status) : QString());
    SetCell(tblOnline, r, ColOutput, u.read ? Words(u.output) : QString());
    SetCell(tblOnline, r, ColInput, u.read ? Words(u.input) : QString());
    const QString why = state == TOnlineState::Answering ? QString() : OnlineTroubleText(u.trouble);
    SetCell(tblOnline, r, ColWhy, why);
    if (!resize && tblOnline->fontMetrics().horizontalAdvance(why) + 16 > tblOnline->columnWidth(ColWhy))
      tblOnline->resizeColumnToContents(ColWhy);
  }
  if (resize) FitColumns(true);
  tblOnline->setUpdatesEnabled(true);
  m_last = s;
}

void TOnlineView::FitColumns(bool all) {
  if (all) tblOnline->resizeColumnsToContents();
  // The state column holds any state's name in full, whatever the rows show now.
  int widest = 0;
  for (TOnlineState state : kLegend)
    widest = std::max(widest, tblOnline->fontMetrics().horizontalAdvance(OnlineStateText(state)));
  if (tblOnline->columnWidth(ColState) < widest + 16) tblOnline->setColumnWidth(ColState, widest + 16);
}

void TOnlineView::SetDocumentModified(bool modified) {
  if (modified == m_modified) return;
  m_modified = modified;
  UpdateNote();
}

void TOnlineView::UpdateNote() {
  QStringList notes;
  if (m_modified && m_painter)
    notes << QStringLiteral(
        "ドキュメントに保存されていない変更があります。オンライン表示はこのフォルダに保存された"
        "ファイルの構成を表示します (保存するまで変更は反映されません)。");
  if (!m_linkNote.isEmpty()) notes << m_linkNote;
  const QString text = notes.join(QLatin1Char('\n'));
  if (lblOnlineNote->text() != text) lblOnlineNote->setText(text);
  lblOnlineNote->setVisible(!text.isEmpty());
}

void TOnlineView::Ended(const QString& why) {
  // The link is as it was; only the view lost its source. Nothing is shown as known any more.
  if (m_painter) m_painter->Show(nullptr);
  trend->Clear();
  m_linkNote.clear();
  UpdateNote();
  setWindowTitle(QStringLiteral("オンライン表示"));
  tblOnline->setRowCount(0);
  m_last = TOnlineSnapshot{};
  btnStart->setVisible(false);
  btnStop->setVisible(false);
  btnRestart->setVisible(true);
  SetState(QStringLiteral("オンライン表示: %1。[再起動] で表示を再開します。").arg(why));
}

void TOnlineView::AskStart() {
  if (!m_painter) return;
  const QString text = QStringLiteral(
                           "ラインを開始しますか？\n\n"
                           "%1 の構成で全ラインをリセットして開始します。オンライン表示を止めたとき、"
                           "libVexaを使うアプリケーションが他になければラインは停止します。")
                           .arg(QDir::toNativeSeparators(m_folder));
  // いいえ is the default: Enter must not reset and start every line.
  if (ShowMessage(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  Run(true);
}

void TOnlineView::AskStop() {
  if (!m_painter) return;
  const QString text = QStringLiteral(
                           "ラインを停止しますか？\n\n"
                           "%1 の構成で、アプリケーションが終了せずに残した全ラインのメモリを0にして停止します "
                           "(最後のアプリケーションが終了するときと同じ)。")
                           .arg(QDir::toNativeSeparators(m_folder));
  if (ShowMessage(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
      QMessageBox::Yes)
    return;
  QString output;
  if (!TOnlineWatch::StopLines(m_folder, &output))
    ShowMessage(this, QMessageBox::Warning, QStringLiteral("ラインを停止できませんでした。\n\n") + output,
                QMessageBox::Ok);
}

void TOnlineView::SetState(const QString& text) {
  if (lblOnline->text() == text) return;
  lblOnline->setText(text);
  emit StatusText(text);
}

}  // namespace vexaui
