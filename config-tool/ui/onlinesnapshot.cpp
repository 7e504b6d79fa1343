/*
 * Parses one JSON line of a link snapshot into units and lines, checking every field's type and
 * range and refusing the whole snapshot on any bad field instead of keeping part of it. After the
 * units are read, ParseOnlineSnapshot calls Index, which fills a hash from (board, line, ID) to a
 * unit's position and the ID's position in that unit's list; UnitAt depends on it. OnlineSlotState
 * and OnlineUnitState turn a parsed snapshot into the state a slot or table row shows.
 * OnlineTroubleText renders vexactl's English trouble texts in Japanese, and OnlineStateName gives
 * each state a fixed name.
 */
#include "config-tool/ui/onlinesnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "support/wire/device_layout.h"

namespace vexaui {

namespace {

constexpr int kMaxBoard = 4;
constexpr int kMaxLine = 4;
constexpr int kMaxId = 63;

int Key(int board, int line, int id) { return (board * 8 + line) * 64 + id; }

// An integer within [min, max] (JSON numbers are doubles: a fraction is refused too).
bool ReadInt(const QJsonValue& v, int min, int max, int* out) {
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // The range test runs before the cast, so the cast only ever sees values that fit in an int. The
  // equality test refuses fractions: 2.5 fails, while 2.0 passes as 2.
  if (d < min || d > max || d != static_cast<double>(static_cast<int>(d))) return false;
  *out = static_cast<int>(d);
  return true;
}

bool ReadWords(const QJsonValue& v, qsizetype count, QVector<quint16>* out) {
  // The array must have exactly `count` entries, so a unit with 3 IDs needs 3 words. Words are
  // appended to `out`; on failure the caller drops the whole snapshot.
  if (!v.isArray() || v.toArray().size() != count) return false;
  for (const QJsonValue& w : v.toArray()) {
    int n = 0;
    if (!ReadInt(w, 0, 0xFFFF, &n)) return false;
    out->push_back(static_cast<quint16>(n));
  }
  return true;
}

bool ReadUnit(const QJsonObject& o, TOnlineUnit* u) {
  if (!o.value(QLatin1String("name")).isString() || !o.value(QLatin1String("answers")).isBool()) return false;
  u->name = o.value(QLatin1String("name")).toString();
  u->answers = o.value(QLatin1String("answers")).toBool();
  const QJsonValue trouble = o.value(QLatin1String("trouble"));
  // Unlike in ReadLine, "trouble" must be present here: a missing key is undefined, which is
  // neither null nor a string, so it is refused.
  if (!trouble.isNull() && !trouble.isString()) return false;
  u->trouble = trouble.toString();
  if (!ReadInt(o.value(QLatin1String("board")), 1, kMaxBoard, &u->board) ||
      !ReadInt(o.value(QLatin1String("line")), 1, kMaxLine, &u->line))
    return false;
  const QJsonValue ids = o.value(QLatin1String("ids"));
  if (!ids.isArray()) return false;
  for (const QJsonValue& v : ids.toArray()) {
    int id = 0;
    // An ID outside 1..63 cannot be on a slot; vexactl names such a unit as in trouble.
    if (!ReadInt(v, 0, 0xFFFF, &id)) return false;
    u->ids.push_back(id);
  }
  // Without a condition the words were not read (no application, or a board not open).
  u->read = !o.value(QLatin1String("condition")).isNull();
  if (u->read) {
    const qsizetype n = u->ids.size();
    if (!ReadWords(o.value(QLatin1String("status")), n, &u->status) ||
        !ReadWords(o.value(QLatin1String("output")), n, &u->output) ||
        !ReadWords(o.value(QLatin1String("input")), n, &u->input))
      return false;
  }
  return true;
}

// An optional integer: null (or missing) leaves *out as it is.
bool ReadOptionalInt(const QJsonValue& v, int min, int max, int* out) {
  if (v.isNull() || v.isUndefined()) return true;
  return ReadInt(v, min, max, out);
}

bool ReadLine(int board, const QJsonObject& o, TOnlineLine* l) {
  l->board = board;
  if (!ReadInt(o.value(QLatin1String("line")), 1, kMaxLine, &l->line) ||
      !ReadOptionalInt(o.value(QLatin1String("stl_max")), -0xFFFF, 0xFFFF, &l->stlMax) ||
      !ReadOptionalInt(o.value(QLatin1String("max_id")), 0, kMaxId, &l->maxId))
    return false;
  int ssr = 0;
  if (!ReadOptionalInt(o.value(QLatin1String("ssr")), 0, 0xFFFF, &ssr)) return false;
  // Bit 15 of the SSR marks the link as not cycling. For example, 0x8001 means down; a missing SSR
  // leaves 0, which means up.
  l->down = (ssr & 0x8000) != 0;
  const QJsonValue trouble = o.value(QLatin1String("trouble"));
  if (!trouble.isNull() && !trouble.isUndefined() && !trouble.isString()) return false;
  l->trouble = trouble.toString();
  const QJsonValue ids = o.value(QLatin1String("id_status"));
  // When present, the status words must cover all IDs 0..63, which is exactly 64 entries.
  return ids.isNull() || ids.isUndefined() || ReadWords(ids, kMaxId + 1, &l->idStatus);
}

// The boards' lines; a snapshot without boards (an older vexactl) has none.
bool ReadLines(const QJsonValue& boards, QVector<TOnlineLine>* out) {
  // Only a missing "boards" key is accepted as no lines; a null or any other non-array value
  // fails.
  if (boards.isUndefined()) return true;
  if (!boards.isArray()) return false;
  for (const QJsonValue& b : boards.toArray()) {
    if (!b.isObject()) return false;
    int board = 0;
    const QJsonValue lines = b.toObject().value(QLatin1String("lines"));
    if (!ReadInt(b.toObject().value(QLatin1String("board")), 1, kMaxBoard, &board) || !lines.isArray()) return false;
    for (const QJsonValue& v : lines.toArray()) {
      TOnlineLine l;
      if (!v.isObject() || !ReadLine(board, v.toObject(), &l)) return false;
      out->push_back(std::move(l));
    }
  }
  return true;
}

}  // namespace

const TOnlineLine* TOnlineSnapshot::LineAt(int board, int line) const {
  for (const TOnlineLine& l : lines)
    if (l.board == board && l.line == line) return &l;
  return nullptr;
}

const TOnlineUnit* TOnlineSnapshot::UnitAt(int board, int line, int id, int* index) const {
  // The mapped pair holds (position in `units`, position of the ID in that unit's `ids`).
  const auto it = m_at.constFind(Key(board, line, id));
  if (it == m_at.constEnd()) return nullptr;
  if (index) *index = it->second;
  // The pointer stays valid only while `units` is not changed.
  return &units[it->first];
}

void TOnlineSnapshot::Index() {
  m_at.clear();
  for (int u = 0; u < units.size(); ++u)
    for (int k = 0; k < units[u].ids.size(); ++k) {
      const int id = units[u].ids[k];
      if (id >= 1 && id <= kMaxId) m_at.insert(Key(units[u].board, units[u].line, id), {u, k});
    }
}

bool ParseOnlineSnapshot(const QByteArray& line, TOnlineSnapshot* out) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject o = doc.object();
  TOnlineSnapshot s;
  const QJsonValue seq = o.value(QLatin1String("sequence"));
  const QJsonValue by = o.value(QLatin1String("lines_started_by"));
  const QJsonValue units = o.value(QLatin1String("units"));
  if (!seq.isDouble() || !by.isString() || !units.isArray()) return false;
  // Any fraction in the sequence number is dropped by the cast.
  s.sequence = static_cast<qint64>(seq.toDouble());
  s.startedBy = by.toString();
  for (const QJsonValue& v : units.toArray()) {
    TOnlineUnit u;
    if (!v.isObject() || !ReadUnit(v.toObject(), &u)) return false;
    s.units.push_back(std::move(u));
  }
  if (!ReadLines(o.value(QLatin1String("boards")), &s.lines)) return false;
  // The hash holds positions rather than pointers, so it stays valid when `s` is moved into `out`.
  s.Index();
  *out = std::move(s);
  return true;
}

TOnlineState OnlineSlotState(const TOnlineSnapshot& s, int board, int line, int id, const TOnlineUnit** unit,
                             int* index) {
  int k = 0;
  const TOnlineUnit* u = s.UnitAt(board, line, id, &k);
  if (unit) *unit = u;
  if (index) *index = k;
  if (!u) {
    // An ID the line polls that answers although the folder's configuration has no unit there:
    // the link runs another configuration than the files say.
    const TOnlineLine* l = s.LineAt(board, line);
    // An unconfigured ID counts as Stray only if it lies within 1..maxId of a started line that is
    // up and has no trouble, and its status word lacks the no-answer bit. For example, with maxId
    // 10, ID 12 is NotConfigured. The size test also covers an empty idStatus.
    const bool answers = s.LinesStarted() && l && !l->down && l->trouble.isEmpty() && id >= 1 && id <= l->maxId &&
                         l->idStatus.size() > id && (l->idStatus[id] & wire::kStatusNoAnswer) == 0;
    return answers ? TOnlineState::Stray : TOnlineState::NotConfigured;
  }
  // The checks run in a fixed order: not started, then words unread, then line down, and the
  // per-ID no-answer bit is consulted only after those.
  if (!s.LinesStarted()) return TOnlineState::Unknown;
  if (!u->read) return TOnlineState::Trouble;
  // A link that does not cycle is one fault of the line, not a time-out of every unit on it.
  if (s.LineDown(board, line)) return TOnlineState::Trouble;
  // Only the status word of this slot's own ID is looked at, through the index k taken from
  // UnitAt.
  if (u->status[k] & wire::kStatusNoAnswer) return TOnlineState::Silent;
  return u->answers ? TOnlineState::Answering : TOnlineState::Trouble;
}

TOnlineState OnlineUnitState(const TOnlineSnapshot& s, const TOnlineUnit& u) {
  if (!s.LinesStarted()) return TOnlineState::Unknown;
  if (!u.read) return TOnlineState::Trouble;
  if (s.LineDown(u.board, u.line)) return TOnlineState::Trouble;
  // A no-answer bit on any one of the unit's IDs makes the whole unit Silent.
  for (quint16 st : u.status)
    if (st & wire::kStatusNoAnswer) return TOnlineState::Silent;
  return u.answers ? TOnlineState::Answering : TOnlineState::Trouble;
}

QString OnlineTroubleText(const QString& trouble) {
  QString t = trouble;
  QString prefix;
  if (t.startsWith(QLatin1String("line: "))) {
    prefix = QStringLiteral("ライン: ");
    // Removes the six characters of "line: " so that the remaining text is matched on its own.
    t = t.mid(6);
  }
  // Whole texts first, then those that carry a number or a name after a fixed start.
  static const std::pair<const char*, const char*> whole[] = {
      {"lines started, no live application", "ラインが開始されたまま、libVexaを使うアプリケーションがありません"},
      {"line stopped", "ラインは停止しています"},
      {"lines not started", "ラインは開始されていません"},
      {"words cannot be read", "ワードを読めません"},
      {"no ID", "IDがありません"},
      {"library loaded, board not opened (no device answers its number?)",
       "ライブラリは読み込み済み、ボードを開けません (その番号のデバイスが応答しない?)"},
  };
  for (const auto& [en, ja] : whole)
    if (t == QLatin1String(en)) return prefix + QString::fromUtf8(ja);
  static const std::pair<const char*, const char*> starts[] = {
      {"link down (SSR ", "リンクダウン (SSR "},
      {"condition ", "状態 "},
      {"library not loaded: ", "ライブラリを読み込めません: "},
      {"board check: ", "ボードの確認: "},
      {"VX_CheckStatusLED: ", "VX_CheckStatusLED: "},
  };
  for (const auto& [en, ja] : starts)
    if (t.startsWith(QLatin1String(en))) return prefix + QString::fromUtf8(ja) + t.mid(int(qstrlen(en)));
  static const QRegularExpression above(QStringLiteral("^ID (\\d+) above the line's highest ID (\\d+)$"));
  static const QRegularExpression notConfigured(QStringLiteral("^(board|line) (\\d+) not configured$"));
  // The patterns are tried only after the whole texts and the fixed starts; the captured numbers
  // are carried over unchanged.
  if (const auto m = above.match(t); m.hasMatch())
    return prefix + QStringLiteral("ID %1 はラインの最大ID %2 を超えています").arg(m.captured(1), m.captured(2));
  if (const auto m = notConfigured.match(t); m.hasMatch())
    return prefix + (m.captured(1) == QLatin1String("board") ? QStringLiteral("ボード %1 は設定されていません")
                                                             : QStringLiteral("ライン %1 は設定されていません"))
                        .arg(m.captured(2));
  // An unknown text comes back exactly as given, including any "line: " prefix it had.
  return trouble;
}

const char* OnlineStateName(TOnlineState state) {
  switch (state) {
    case TOnlineState::NotConfigured:
      return "unconfigured";
    case TOnlineState::Answering:
      return "answering";
    case TOnlineState::Silent:
      return "silent";
    case TOnlineState::Trouble:
      return "trouble";
    case TOnlineState::Stray:
      return "stray";
    case TOnlineState::Unknown:
      break;
  }
  // Unknown, and any value outside the listed cases, falls through to "unknown".
  return "unknown";
}

}  // namespace vexaui
