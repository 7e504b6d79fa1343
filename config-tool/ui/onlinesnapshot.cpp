#include "config-tool/ui/onlinesnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
  if (d < min || d > max || d != static_cast<double>(static_cast<int>(d))) return false;
  *out = static_cast<int>(d);
  return true;
}

bool ReadWords(const QJsonValue& v, qsizetype count, QVector<quint16>* out) {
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

}  // namespace

const TOnlineUnit* TOnlineSnapshot::UnitAt(int board, int line, int id, int* index) const {
  const auto it = m_at.constFind(Key(board, line, id));
  if (it == m_at.constEnd()) return nullptr;
  if (index) *index = it->second;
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
  s.sequence = static_cast<qint64>(seq.toDouble());
  s.startedBy = by.toString();
  for (const QJsonValue& v : units.toArray()) {
    TOnlineUnit u;
    if (!v.isObject() || !ReadUnit(v.toObject(), &u)) return false;
    s.units.push_back(std::move(u));
  }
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
  if (!u) return TOnlineState::NotConfigured;
  if (!s.LinesStarted()) return TOnlineState::Unknown;
  if (!u->read) return TOnlineState::Trouble;
  if (u->status[k] & wire::kStatusNoAnswer) return TOnlineState::Silent;
  return u->answers ? TOnlineState::Answering : TOnlineState::Trouble;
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
    case TOnlineState::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace vexaui
