/*
 * Draws the link's view of each slot onto the document window. OnlineColour and OnlineStateText
 * map a state to a panel colour and a label, with Unknown falling through to the value after the
 * switch. SetOn switches the mode, forgets the snapshot shown and has the document refresh its
 * slot colours. Show stores a new snapshot and walks every board and line through Apply, passing
 * the previous snapshot so unchanged slots are skipped. PaintLine is called for a line the
 * document has just redrawn.
 */
#include "config-tool/ui/onlineslotpainter.h"

#include <QLabel>

#include "config-tool/core/model.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/seqvexaform.h"

namespace vexaui {

// Unknown breaks out to the light grey after the switch, as does any value the switch does not
// list.
QColor OnlineColour(TOnlineState state) {
  switch (state) {
    case TOnlineState::Answering:
      return QColor(140, 220, 140);
    case TOnlineState::Silent:
      return QColor(240, 110, 110);
    case TOnlineState::Trouble:
      return QColor(250, 195, 80);
    case TOnlineState::NotConfigured:
      // Darker than "unknown", so that an ID without a unit stands apart from one not yet read.
      return QColor(160, 160, 160);
    case TOnlineState::Stray:
      return QColor(150, 180, 250);
    case TOnlineState::Unknown:
      break;
  }
  return QColor(232, 232, 232);
}

QString OnlineStateText(TOnlineState state) {
  switch (state) {
    case TOnlineState::Answering:
      return QStringLiteral("応答あり");
    case TOnlineState::Silent:
      return QStringLiteral("無応答 (タイムアウト)");
    case TOnlineState::Trouble:
      return QStringLiteral("異常");
    case TOnlineState::NotConfigured:
      return QStringLiteral("未設定");
    case TOnlineState::Stray:
      return QStringLiteral("応答あり (未設定のID)");
    case TOnlineState::Unknown:
      break;
  }
  return QStringLiteral("不明");
}

// The document is the QObject parent, so the painter goes when it does; the model reference has to
// stay valid for the painter's whole life.
TOnlineSlotPainter::TOnlineSlotPainter(TSeqVexaForm* doc, const vexacfg::ConfigModel& model)
    : QObject(doc), m_doc(doc), m_model(model) {}

void TOnlineSlotPainter::SetOn(bool on) {
  // Repeating the current setting returns early, so there is no needless refresh.
  if (on == m_on) return;
  m_on = on;
  // Switching either way drops the snapshot, so after switching on every slot shows "unknown"
  // until the next Show.
  m_known = false;
  m_shown = TOnlineSnapshot{};
  m_doc->RefreshSlotColours();
}

void TOnlineSlotPainter::Show(const TOnlineSnapshot* s) {
  if (!m_on) return;
  // Only slots whose unit or state changed are redrawn: most words stay as they were from one
  // refresh to the next.
  const TOnlineSnapshot before = std::move(m_shown);
  // Without a snapshot before (first Show after switching on, or after a null one), `before` is
  // null and every slot is painted.
  const bool knewBefore = m_known;
  m_known = s != nullptr;
  m_shown = s ? *s : TOnlineSnapshot{};
  for (int b = 0; b < vexacfg::kBoardSlots; ++b)
    for (int l = 0; l < vexacfg::kLinesPerBoard; ++l) Apply(b, l, knewBefore ? &before : nullptr);
}

void TOnlineSlotPainter::PaintLine(int board, int line) {
  // No comparison here: the line has just lost its marks, so every slot is painted again from the
  // current snapshot.
  if (m_on) {
    Apply(board, line, nullptr);
    return;
  }
  TVexaFrame* frame = m_doc->Frame(board, line);
  if (!frame) return;
  for (auto& g : frame->groups) {
    // Only slots with a picture whose number panel still carries an OnlineState are cleared; the
    // others are left as they are.
    if (!g.picture || !g.number->property("OnlineState").isValid()) continue;
    g.number->setProperty("OnlineState", QVariant());
    g.number->setToolTip(QString());
  }
}

void TOnlineSlotPainter::Apply(int board, int line, const TOnlineSnapshot* before) {
  TVexaFrame* frame = m_doc->Frame(board, line);
  if (!frame) return;
  // The link numbers its boards as Vexa.ini does: by the board number.
  const int boardNo = m_model.DocBoards[board].BoardNo;
  const auto& lineSlots = m_model.Layout[board][line];
  for (int s = 0; s < vexacfg::kSlotsPerLine; ++s) {
    auto& g = frame->groups[s];
    if (!g.picture) continue;
    const TOnlineUnit* unit = nullptr;
    int k = 0;
    // Before any snapshot the state is Unknown, with no unit and k left at 0.
    const TOnlineState state =
        m_known ? OnlineSlotState(m_shown, boardNo, line + 1, s + 1, &unit, &k) : TOnlineState::Unknown;
    if (before && m_known) {
      const TOnlineUnit* was = nullptr;
      int wasK = 0;
      const TOnlineState wasState = OnlineSlotState(*before, boardNo, line + 1, s + 1, &was, &wasK);
      // A slot is skipped only when state, word index, unit presence and unit contents all match;
      // e.g. the same unit going from answering to silent is repainted. *was is read only when
      // both units exist, since their presence matches.
      if (wasState == state && wasK == k && (was == nullptr) == (unit == nullptr) && (!unit || *was == *unit)) continue;
    }
    SetPanelColour(g.number, OnlineColour(state));
    const QByteArray name = OnlineStateName(state);
    // The property is written only when the name differs.
    if (g.number->property("OnlineState").toByteArray() != name) g.number->setProperty("OnlineState", name);
    QString online = QStringLiteral("オンライン: ") + OnlineStateText(state);
    if (unit) {
      online += QStringLiteral(" (%1)").arg(unit->name);
      // `k` picks this slot's word in the unit's arrays; %04X prints e.g. 26 as 001A.
      if (unit->read)
        online +=
            QString::asprintf("  状態 %04Xh  出力 %04Xh  入力 %04Xh", unit->status[k], unit->output[k], unit->input[k]);
      // The trouble text is added only when the state is not Answering.
      if (!unit->trouble.isEmpty() && state != TOnlineState::Answering)
        online += QStringLiteral("  ") + OnlineTroubleText(unit->trouble);
    } else if (state == TOnlineState::Stray) {
      online += QStringLiteral("  このフォルダの構成にはこのIDのユニットがありません");
    }
    const QString about = TSeqVexaForm::SlotText(lineSlots[s], s);
    const QString tip = about + QLatin1Char('\n') + online;
    // The whole tooltip is compared; the status line and the number panel's tooltip are updated
    // only together with it.
    if (g.picture->toolTip() != tip) {
      g.picture->setToolTip(tip);
      g.picture->setStatusTip(about + QStringLiteral("  ") + online);
      g.number->setToolTip(tip);
    }
  }
}

}  // namespace vexaui
