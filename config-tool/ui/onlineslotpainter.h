// The online view on the document window's slots: each slot's number panel coloured by what
// the link says about its ID, its tooltip and status line with the state and the words.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include "config-tool/ui/onlinesnapshot.h"

namespace vexacfg {
class ConfigModel;
}

namespace vexaui {

class TSeqVexaForm;

// The colour and the words of a state, on the slots and in the online dock's table alike.
QColor OnlineColour(TOnlineState state);
QString OnlineStateText(TOnlineState state);

// Belongs to the document window (a child of it), which hands every line it redraws to
// PaintLine; the online dock switches it and feeds it the snapshots.
class TOnlineSlotPainter : public QObject {
 public:
  TOnlineSlotPainter(TSeqVexaForm* doc, const vexacfg::ConfigModel& model);

  // While on, each slot's number panel is coloured by what the link says about its ID (the
  // last snapshot shown, or "unknown" before the first), its tooltip and status line add the
  // state and the words, and the panel carries the state's name in its "OnlineState" property.
  // Off puts back the normal colours and texts.
  void SetOn(bool on);
  // Shows `s` on every slot (while on), or "unknown" (null: no word from the link).
  void Show(const TOnlineSnapshot* s);
  // The online marks on a line whose slots the document has just given their normal look:
  // the state of every slot while on; while off, marks left from before are taken away.
  void PaintLine(int board, int line);

 private:
  // The state of every slot of a line (while on); with `before` (the snapshot shown until now)
  // only the slots whose unit or state changed.
  void Apply(int board, int line, const TOnlineSnapshot* before);

  TSeqVexaForm* m_doc;
  const vexacfg::ConfigModel& m_model;
  bool m_on = false;
  bool m_known = false;  // m_shown holds a snapshot
  TOnlineSnapshot m_shown;
};

}  // namespace vexaui
