// What the running link says at one moment, as `vexactl watch --json` reports it, and what
// that means for one slot of the document.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

namespace vexaui {

// One unit of the link's configuration and its words, per ID in the order of `ids`.
struct TOnlineUnit {
  QString name;   // section of Vexa.ini: DIO_1, ENC_2 ...
  int board = 0;  // 1-based, as in Vexa.ini
  int line = 0;   // 1-based
  QVector<int> ids;
  bool read = false;  // the words below were read
  QVector<quint16> status, output, input;
  bool answers = false;
  QString trouble;  // why it does not answer (vexactl's words); empty when it answers
  bool operator==(const TOnlineUnit&) const = default;
};

// One line of the link as vexactl reads it.
struct TOnlineLine {
  int board = 0;              // 1-based, as in Vexa.ini
  int line = 0;               // 1-based
  int stlMax = -1;            // the highest ID the folder's Vexa.ini gives the line (-1: none)
  int maxId = -1;             // the highest ID the line runs with (0: stopped, -1: unknown)
  bool down = false;          // SSR bit 15: the link of this line does not cycle
  QString trouble;            // vexactl's words, empty when the line is fine
  QVector<quint16> idStatus;  // status words of IDs 0..63, empty when not read
  bool operator==(const TOnlineLine&) const = default;
};

struct TOnlineSnapshot {
  qint64 sequence = 0;
  // Who holds libVexa: "application", "vexactl" (started by the watch itself), "none" (no live
  // application; the lines are not started) or "orphaned" (no live application, yet lines are
  // started: the application that started them was killed and nobody stopped them).
  QString startedBy;
  QVector<TOnlineUnit> units;
  QVector<TOnlineLine> lines;

  bool LinesStarted() const {
    return startedBy == QLatin1String("application") || startedBy == QLatin1String("vexactl") || Orphaned();
  }
  bool Orphaned() const { return startedBy == QLatin1String("orphaned"); }
  // The unit on link ID `id` of `line` of board `board` (1-based numbers as in Vexa.ini) and
  // the index of that ID in its ID list; null when the link's configuration has none there.
  const TOnlineUnit* UnitAt(int board, int line, int id, int* index) const;
  // The line (board, line) as read, null when vexactl reported none.
  const TOnlineLine* LineAt(int board, int line) const;
  // Whether the link of (board, line) is down (it does not cycle).
  bool LineDown(int board, int line) const {
    const TOnlineLine* l = LineAt(board, line);
    return l && l->down;
  }
  // Builds the lookup UnitAt uses (done by ParseOnlineSnapshot).
  void Index();

 private:
  QHash<int, QPair<int, int>> m_at;  // (board, line, id) -> (unit, index of the ID)
};

// Reads one line of `vexactl watch --json`. False for anything that is not such an object
// (garbage, a cut line, wrong types); numbers out of range are refused, not clamped.
bool ParseOnlineSnapshot(const QByteArray& line, TOnlineSnapshot* out);

// What a slot shows in the online view.
enum class TOnlineState {
  Unknown,        // no word from the link (not started, no watch running)
  NotConfigured,  // the link's configuration has no unit on this ID
  Answering,      // the unit answers
  Silent,         // the master reports no answer on this ID (status bit 15: time-out)
  Trouble,        // configured but not answering for another reason (line stopped or down, status word)
  Stray,          // an ID that answers on a started line where the folder's configuration has no unit
};

// State of slot ID `id` of (board, line) in `s`; `unit`/`index` get the unit when there is one.
TOnlineState OnlineSlotState(const TOnlineSnapshot& s, int board, int line, int id, const TOnlineUnit** unit,
                             int* index);
// The state of a whole unit: silent when the master reports no answer on any of its IDs, in
// trouble (not silent) when its line is down.
TOnlineState OnlineUnitState(const TOnlineSnapshot& s, const TOnlineUnit& u);
// vexactl's English words on a unit or line in Japanese, as the rest of the tool speaks (texts
// it does not know stay as they are).
QString OnlineTroubleText(const QString& trouble);
// Name of a state as the tests and the slot's "OnlineState" property know it.
const char* OnlineStateName(TOnlineState state);

}  // namespace vexaui
