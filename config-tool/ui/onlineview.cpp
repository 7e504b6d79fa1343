#include "config-tool/ui/onlineview.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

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

// A unit's state: silent when the master reports no answer on any of its IDs.
TOnlineState UnitState(const TOnlineSnapshot& s, const TOnlineUnit& u) {
  if (!s.LinesStarted()) return TOnlineState::Unknown;
  if (!u.read) return TOnlineState::Trouble;
  for (quint16 st : u.status)
    if (st & wire::kStatusNoAnswer) return TOnlineState::Silent;
  return u.answers ? TOnlineState::Answering : TOnlineState::Trouble;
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
  tblOnline = new QTableWidget(0, ColCount, body);
  tblOnline->setObjectName(QStringLiteral("tblOnline"));
  tblOnline->setHorizontalHeaderLabels({QStringLiteral("ユニット"), QStringLiteral("ボード"), QStringLiteral("ライン"),
                                        QStringLiteral("ID"), QStringLiteral("状態"), QStringLiteral("状態ワード"),
                                        QStringLiteral("出力"), QStringLiteral("入力"), QStringLiteral("内容")});
  tblOnline->verticalHeader()->setVisible(false);
  tblOnline->horizontalHeader()->setStretchLastSection(true);
  tblOnline->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblOnline->setSelectionBehavior(QAbstractItemView::SelectRows);
  tblOnline->setWordWrap(false);
  lay->addWidget(tblOnline, 1);
  setWidget(body);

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
  btnStop->setVisible(s.Orphaned());
  if (s.Orphaned()) {
    // Nothing stops them on its own: the application that started them is gone.
    btnStart->setVisible(false);
    SetState(QStringLiteral("オンライン表示: ラインが開始されたままですが、libVexaを使うアプリケーションがありません "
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
  int counts[5] = {};
  for (const TOnlineUnit& u : s.units) ++counts[static_cast<int>(UnitState(s, u))];
  SetState(QStringLiteral("オンライン表示: 応答あり %1  無応答 %2  異常 %3 (ユニット %4)")
               .arg(counts[static_cast<int>(TOnlineState::Answering)])
               .arg(counts[static_cast<int>(TOnlineState::Silent)])
               .arg(counts[static_cast<int>(TOnlineState::Trouble)])
               .arg(s.units.size()));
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
    const TOnlineState state = UnitState(s, u);
    SetCell(tblOnline, r, ColState, OnlineStateText(state));
    QTableWidgetItem* stateItem = tblOnline->item(r, ColState);
    const QColor colour = OnlineColour(state);
    if (stateItem->background().color() != colour) stateItem->setBackground(colour);
    SetCell(tblOnline, r, ColStatus, u.read ? Words(u.status) : QString());
    SetCell(tblOnline, r, ColOutput, u.read ? Words(u.output) : QString());
    SetCell(tblOnline, r, ColInput, u.read ? Words(u.input) : QString());
    SetCell(tblOnline, r, ColWhy, state == TOnlineState::Answering ? QString() : u.trouble);
  }
  if (resize) tblOnline->resizeColumnsToContents();
  tblOnline->setUpdatesEnabled(true);
  m_last = s;
}

void TOnlineView::Ended(const QString& why) {
  // The link is as it was; only the view lost its source. Nothing is shown as known any more.
  if (m_painter) m_painter->Show(nullptr);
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
  if (ShowMessage(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  Run(true);
}

void TOnlineView::AskStop() {
  if (!m_painter) return;
  const QString text = QStringLiteral(
                           "ラインを停止しますか？\n\n"
                           "%1 の構成で、アプリケーションが終了せずに残した全ラインのメモリを0にして停止します "
                           "(最後のアプリケーションが終了するときと同じ)。")
                           .arg(QDir::toNativeSeparators(m_folder));
  if (ShowMessage(this, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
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
