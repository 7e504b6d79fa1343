#include "sim/link.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "sim/text.h"
#include "support/platform/clock.h"
#include "support/platform/error.h"
#include "support/platform/file.h"
#include "support/platform/lock_file.h"
#include "support/platform/runtime_dir.h"
#include "support/platform/thread.h"
#include "support/wire/device_layout.h"
#include "support/wire/line_window.h"
#include "support/wire/unit_kinds.h"

namespace sim {

namespace {

std::string IdText(const std::vector<int>& ids) {
  std::string s;
  for (int id : ids) {
    if (!s.empty()) s += ',';
    s += std::to_string(id);
  }
  return s;
}

}  // namespace

struct Link::Unit {
  SimUnit entry;
  std::unique_ptr<UnitModel> model;  // null: the unit cannot take part (entry.problem says why)
  int topId = 0;                     // highest of its IDs
  uint64_t idMask = 0;               // bit id set for each of its IDs
  int lineIndex = -1;                // into m_lines
  bool silent = false;               // its "silent" setting: the master reports it as not answering
};

struct Link::LineState {
  int board = 0;  // 1-based
  int line = 0;   // 1-based
  LineWords words;
  wire::DeviceImage image;
  uint32_t window = 0;
  std::vector<Unit*> units;  // units with a model, by rising topId
  uint32_t controlWord = 0;  // of the line window: SCR, or word 0 on the first generation
  bool singleStart = false;  // the control word takes a single start (second generation)
  uint16_t scr = 0;          // control word as seen by the last cycle (an adopted device: as found)
  // Bit id set: no unit answered there when the ID was last polled (all at first: an adopted
  // device may carry marks of an earlier simulator).
  uint64_t noAnswer = 0;
};

Link::Link() = default;

Link::~Link() { Close(); }

std::vector<std::string> Link::Close() {
  std::vector<std::string> kept;
  if (m_closed) return kept;
  m_closed = true;
  Stop();
  m_units.clear();
  m_lines.clear();
  for (auto& device : m_devices) device->Image().DetachLink();
  m_devices.clear();
  for (const std::string& path : m_devicePaths) {
    std::string why;
    if (m_keepDevices)
      kept.push_back("device " + path + " kept (--keep)");
    else if (!Device::Remove(path, &why))
      kept.push_back("device " + path + " kept: " + why);
  }
  m_lock.reset();
  return kept;
}

std::unique_ptr<Link> Link::Open(const std::string& folder, const LinkOptions& options, std::string* error) {
  std::unique_ptr<Link> link(new Link());
  if (!link->Build(folder, options, error)) return nullptr;  // the destructor undoes what was made
  return link;
}

bool Link::Build(const std::string& folder, const LinkOptions& options, std::string* error) {
  if (!LoadSimConfig(folder, &m_config, error)) return false;
  if (!TakeLock(error)) return false;
  m_cycleUs = options.cycleUs ? options.cycleUs : m_config.cycleUs ? m_config.cycleUs : 1000;
  m_keepDevices = options.keepDevices;
  m_feed = options.feed;
  if (!TakeDevices(error)) return false;
  BuildModels();
  GroupLines();
  return ApplySettings(error);
}

bool Link::TakeLock(std::string* error) {
  if (!platform::RuntimeDir(m_runtimeDir)) {
    *error = std::string("unusable runtime directory: ") + platform::RuntimeDirProblem();
    return false;
  }
  m_lock = std::make_unique<platform::LockFile>();
  long holder = 0;
  const std::string lockPath = m_runtimeDir + "/" + kLockFileName;
  if (m_lock->TryAcquire(lockPath.c_str(), &holder)) return true;
  if (platform::LastErrno() == EWOULDBLOCK)
    *error = holder > 0 ? Printf("another simulator is running on %s (pid %ld)", m_runtimeDir.c_str(), holder)
                        : Printf("another simulator is running on %s", m_runtimeDir.c_str());
  else
    *error = "cannot lock " + lockPath + ": " +
             (platform::LastErrno() == ELOOP ? "it is a symbolic link, which is never followed"
                                             : std::strerror(platform::LastErrno()));
  m_lock.reset();
  return false;
}

// The n-th board of a kind is device n with switch n, which is what its library probes for
// when it opens board n.
bool Link::TakeDevices(std::string* error) {
  if (!Device::MakeDeviceDir()) {
    *error = "cannot make the device folder in " + m_runtimeDir;
    return false;
  }
  const uint32_t pid = static_cast<uint32_t>(platform::CurrentProcessId());
  for (const SimBoard& b : m_config.boards) {
    std::string path;
    auto device = std::make_unique<Device>();
    bool created = false;
    if (!Device::PathOf(b.deviceName, &path)) {
      *error = Printf("no device path for %s: %s", b.deviceName.c_str(), platform::RuntimeDirProblem());
      return false;
    }
    if (!device->Adopt(path, b.type->type, &created)) {
      *error = Printf("cannot take device %s for board %d: %s", path.c_str(), b.board, device->ErrorText().c_str());
      return false;
    }
    m_devicePaths.push_back(path);
    m_adopted.push_back(!created);
    wire::DeviceImage& image = device->Image();
    image.AttachLink(pid, m_cycleUs, static_cast<uint32_t>(b.type->lines), b.type->lineWindowWords,
                     platform::MonotonicNs());
    // Wherever the board type keeps its switch (board control word, GNC word 6, switch word
    // 1026); a board found by its device number has none.
    if (b.type->switchRule != wire::SwitchRule::kDeviceNumber) image.SetSwitch(b.libBoardNo);
    m_devices.push_back(std::move(device));
    for (int line = 1; line <= b.type->lines; ++line) {
      const uint32_t window = static_cast<uint32_t>(line - 1) * b.type->lineWindowWords;
      const uint32_t control = wire::LineControlWord(*b.type);
      m_lines.push_back(LineState{b.board,
                                  line,
                                  LineWords(image, window),
                                  image,
                                  window,
                                  {},
                                  control,
                                  b.type->generation == 2,
                                  image.PeekWord(window + control),
                                  ~uint64_t{1}});
    }
  }
  return true;
}

// Models, with the IDs and the line of each unit that can take part.
void Link::BuildModels() {
  for (const SimUnit& e : m_config.units) {
    auto unit = std::make_unique<Unit>();
    unit->entry = e;
    if (e.problem.empty()) {
      std::string why;
      unit->model = MakeUnitModel(e.wiring, &why);
      if (!unit->model) unit->entry.problem = why.empty() ? "no model" : why;
    }
    if (!unit->entry.problem.empty()) {
      m_warnings.push_back(e.name + " is not emulated: " + unit->entry.problem);
    } else {
      for (int id : e.wiring.ids) {
        unit->topId = std::max(unit->topId, id);
        unit->idMask |= uint64_t{1} << id;
      }
      for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].board == e.wiring.board && m_lines[i].line == e.wiring.line)
          unit->lineIndex = static_cast<int>(i);
    }
    m_units.push_back(std::move(unit));
  }
}

// The models of each line, by their highest ID so a cycle runs a prefix of each list.
void Link::GroupLines() {
  for (LineState& l : m_lines) {
    uint64_t used = 0;
    for (const auto& u : m_units) {
      if (!u->model || &m_lines[static_cast<size_t>(u->lineIndex)] != &l) continue;
      // A line played by a feed runs only the models the feed keeps.
      if (m_feed != nullptr && m_feed->Covers(l.board, l.line) && !m_feed->KeepsModel(u->entry.name)) continue;
      if (used & u->idMask) {
        for (const Unit* other : l.units)
          if (other->idMask & u->idMask)
            m_warnings.push_back(Printf("%s and %s share a link ID on board %d line %d", other->entry.name.c_str(),
                                        u->entry.name.c_str(), l.board, l.line));
      }
      used |= u->idMask;
      l.units.push_back(u.get());
    }
    std::stable_sort(l.units.begin(), l.units.end(), [](const Unit* a, const Unit* b) { return a->topId < b->topId; });
  }
}

// The unit sections of VexaSim.ini.
bool Link::ApplySettings(std::string* error) {
  for (const UnitSetting& s : m_config.settings) {
    const std::string where =
        Printf("%s/VexaSim.ini:%d: [%s] %s", m_config.folder.c_str(), s.lineNo, s.unit.c_str(), s.key.c_str());
    Unit* unit = FindUnit(s.unit);
    if (unit == nullptr) {
      *error = where + ": no unit " + s.unit + " in Vexa.ini";
      return false;
    }
    if (!unit->model) {
      m_warnings.push_back(where + ": ignored, " + unit->entry.name + " is not emulated");
      continue;
    }
    std::string why;
    if (!SetLocked(*unit, s.key, s.value, &why)) {
      *error = where + ": " + why;
      return false;
    }
  }
  return true;
}

bool Link::SetLocked(Unit& u, const std::string& key, const std::string& value, std::string* error) {
  const std::string k = Lower(key);
  if (!u.model->Set(k, value, error)) return false;
  if (k == "silent") ParseSettingSwitch(value, &u.silent);  // the model took it: a valid switch
  return true;
}

// One cycle of a unit. A silent unit writes nothing; the master then reports each of its IDs as
// not answering (kStatusNoAnswer in the status word), as a board does for a slave that no longer
// replies. The unit's own status returns with its first cycle after it answers again.
void Link::CycleUnit(Unit& u, LineWords& words) {
  u.model->Cycle(words);
  if (!u.silent) return;
  for (int id : u.entry.wiring.ids) words.SetStatus(id, words.Status(id) | wire::kStatusNoAnswer);
}

Link::Unit* Link::FindUnit(const std::string& name) const {
  int kind = 0, number = 0;
  if (!ParseUnitName(name, &kind, &number)) return nullptr;
  for (const auto& u : m_units)
    if (u->entry.wiring.kind == kind && u->entry.wiring.unit == number) return u.get();
  return nullptr;
}

// One cycle of every line. The master polls the IDs of a started line (1..highest ID, or the
// single ID of a single start); a polled ID where no unit runs this cycle (no unit there, a unit
// that is not emulated, or one with an ID above the highest) reads kStatusNoAnswer, as a board
// reports an ID without a slave. IDs that are not polled (above the highest ID, every ID of a
// stopped line) keep their words. An ID that answers again starts from status 0, and its unit's
// model writes its own status from there.
void Link::CycleLocked() {
  for (LineState& l : m_lines) {
    const uint16_t scr = l.image.PeekWord(l.window + l.controlWord);
    l.scr = scr;
    const int maxId = scr & 0x3F;
    // A replayed line takes the recording's status and input words, the plant's own answers and
    // silences (bit 15) among them, so the master marks none of its IDs; the models it keeps run
    // after it.
    const bool fed = m_feed != nullptr && m_feed->Covers(l.board, l.line);
    if (fed) m_feed->Feed(l.board, l.line, scr, l.words);
    const int single = l.singleStart ? (scr >> 8) & 0x3F : 0;
    uint64_t polled = 0;
    if (maxId != 0)
      polled = (maxId == wire::kMaxLinkId ? ~uint64_t{0} : (uint64_t{1} << (maxId + 1)) - 1) & ~uint64_t{1};
    else if (single != 0)
      polled = uint64_t{1} << single;
    // The units that run: by rising highest ID, so those of a started line are a prefix.
    const auto runs = [&](const Unit* u) { return maxId != 0 ? u->topId <= maxId : (u->idMask & polled) != 0; };
    uint64_t answered = 0;
    for (const Unit* u : l.units)
      if (runs(u)) answered |= u->idMask;
      else if (maxId != 0) break;
    if (!fed)
      for (int id = 1; id <= wire::kMaxLinkId; ++id)
        if ((l.noAnswer & answered & (uint64_t{1} << id)) != 0) l.words.SetStatus(id, 0);
    for (Unit* u : l.units)
      if (runs(u)) CycleUnit(*u, l.words);
      else if (maxId != 0) break;
    if (fed) continue;
    // An ID that is not polled keeps its words, and its mark until it answers again.
    l.noAnswer = (l.noAnswer | polled) & ~answered;
    for (int id = 1; id <= wire::kMaxLinkId; ++id)
      if ((polled & l.noAnswer & (uint64_t{1} << id)) != 0) l.words.SetStatus(id, wire::kStatusNoAnswer);
  }
  const uint64_t now = platform::MonotonicNs();
  for (auto& device : m_devices) device->Image().LinkCycled(now);
  ++m_cycles;
}

bool Link::RunCycles(uint64_t n) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_thread) return false;
  for (uint64_t i = 0; i < n; ++i) CycleLocked();
  return true;
}

uint64_t Link::Cycles() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cycles;
}

bool Link::WaitCycles(uint64_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const uint64_t target = m_cycles + n;
  return m_cycled.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_cycles >= target; });
}

bool Link::Running() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_thread != nullptr;
}

bool Link::Start(std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_thread) {
    *error = "the link cycle runs already";
    return false;
  }
  m_stop = false;
  auto thread = std::make_unique<platform::Thread>();
  if (!thread->Start(&Link::ThreadMain, this, false)) {
    *error = std::string("cannot start the link cycle: ") + std::strerror(platform::LastErrno());
    return false;
  }
  m_thread = std::move(thread);
  return true;
}

void Link::Stop() {
  std::unique_ptr<platform::Thread> thread;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread) return;
    m_stop = true;
    thread = std::move(m_thread);
  }
  thread->Join();
}

uint32_t Link::ThreadMain(void* self) {
  Link& link = *static_cast<Link*>(self);
  const uint64_t period = uint64_t{link.m_cycleUs} * 1000u;
  uint64_t deadline = platform::MonotonicNs();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(link.m_mutex);
      if (link.m_stop) return 0;
      link.CycleLocked();
    }
    link.m_cycled.notify_all();
    deadline += period;
    const uint64_t now = platform::MonotonicNs();
    if (now > deadline + period) deadline = now;  // fell behind: carry on from here, no burst
    platform::SleepUntilNs(deadline);
  }
}

bool Link::Set(const std::string& unit, const std::string& key, const std::string& value, std::string* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Unit* u = FindUnit(unit);
  if (u == nullptr) {
    *error = "no unit " + unit + " in " + m_config.folder + "/Vexa.ini";
    return false;
  }
  if (!u->model) {
    *error = u->entry.name + " is not emulated: " + u->entry.problem;
    return false;
  }
  return SetLocked(*u, key, value, error);
}

std::string Link::DescribeUnitLocked(const Unit& u) const {
  const UnitWiring& s = u.entry.wiring;
  std::string text = Printf("%-9s %-5s ids %-12s ", u.entry.name.c_str(),
                            s.model.empty() ? wire::UnitKindName(s.kind) : s.model.c_str(), IdText(s.ids).c_str());
  if (!u.model) return text + "not emulated: " + u.entry.problem + "\n";
  const LineState& l = m_lines[static_cast<size_t>(u.lineIndex)];
  const int maxId = l.scr & 0x3F, single = l.singleStart ? (l.scr >> 8) & 0x3F : 0;
  const bool runs = maxId ? u.topId <= maxId : single && (u.idMask & (uint64_t{1} << single));
  text += runs ? "runs     " : maxId || single ? "waits    " : "frozen   ";
  // The model's description, one line per channel, indented under the first.
  const std::string d = u.model->Describe();
  size_t start = 0;
  bool first = true;
  while (start < d.size()) {
    size_t end = d.find('\n', start);
    if (end == std::string::npos) end = d.size();
    if (!first) text += std::string(44, ' ');
    text += d.substr(start, end - start) + "\n";
    first = false;
    start = end + 1;
  }
  if (first) text += "\n";
  return text;
}

bool Link::DescribeUnit(const std::string& unit, std::string* text, std::string* error) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Unit* u = FindUnit(unit);
  if (u == nullptr) {
    *error = "no unit " + unit + " in " + m_config.folder + "/Vexa.ini";
    return false;
  }
  const UnitWiring& s = u->entry.wiring;
  *text = Printf("%s: board %d line %d\n", u->entry.name.c_str(), s.board, s.line) + DescribeUnitLocked(*u);
  if (u->model) {
    const LineState& l = m_lines[static_cast<size_t>(u->lineIndex)];
    *text += "words     id   status output input\n";
    for (int id : s.ids)
      *text +=
          Printf("          %-4d %04Xh  %04Xh  %04Xh\n", id, l.words.Status(id), l.words.Output(id), l.words.Input(id));
  }
  return true;
}

std::string Link::Describe() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string text = Printf("vexa-sim: %s, cycle %.3g ms, %llu cycles run\n", m_config.folder.c_str(),
                            m_cycleUs / 1000.0, static_cast<unsigned long long>(m_cycles));
  for (size_t b = 0; b < m_config.boards.size(); ++b) {
    const SimBoard& board = m_config.boards[b];
    const wire::DeviceImage& image = m_devices[b]->Image();
    text += Printf("board %d  %s  device %s", board.board, board.kind.c_str(), m_devicePaths[b].c_str());
    if (board.type->switchRule != wire::SwitchRule::kDeviceNumber) text += Printf("  switch %d", board.libBoardNo);
    text += "\n";
    for (const LineState& l : m_lines) {
      if (l.board != board.board) continue;
      const uint16_t scr = l.scr;
      const int maxId = scr & 0x3F, single = l.singleStart ? (scr >> 8) & 0x3F : 0;
      std::string state = maxId    ? Printf("live, IDs up to %d", maxId)
                          : single ? Printf("single start, ID %d", single)
                                   : std::string("stopped");
      if (l.singleStart)
        text += Printf("  line %d  %-20s SCR %04Xh  BCR %04Xh\n", l.line, state.c_str(), scr,
                       image.PeekWord(l.window + wire::kBCR));
      else
        text += Printf("  line %d  %-20s control %04Xh  status %04Xh\n", l.line, state.c_str(), scr,
                       image.PeekWord(l.window + 1024));
      for (const auto& u : m_units)
        if (u->model && &m_lines[static_cast<size_t>(u->lineIndex)] == &l) text += "    " + DescribeUnitLocked(*u);
    }
  }
  bool header = false;
  for (const auto& u : m_units) {
    if (u->model) continue;
    if (!header) text += "not emulated\n";
    header = true;
    text += "    " + DescribeUnitLocked(*u);
  }
  for (const std::string& w : m_warnings) text += "warning: " + w + "\n";
  return text;
}

std::optional<LineWords> Link::UnitWords(const std::string& unit) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Unit* u = FindUnit(unit);
  if (u == nullptr || !u->model) return std::nullopt;
  return m_lines[static_cast<size_t>(u->lineIndex)].words;
}

std::optional<LineWords> Link::Line(int board, int line) const {
  for (const LineState& l : m_lines)
    if (l.board == board && l.line == line) return l.words;
  return std::nullopt;
}

wire::DeviceImage Link::BoardImage(int board) const {
  if (board < 1 || static_cast<size_t>(board) > m_devices.size()) return wire::DeviceImage();
  return m_devices[static_cast<size_t>(board - 1)]->Image();
}

std::vector<std::string> Link::DevicePaths() const { return m_devicePaths; }

bool Link::Adopted(int board) const {
  return board >= 1 && static_cast<size_t>(board) <= m_adopted.size() && m_adopted[static_cast<size_t>(board - 1)];
}

}  // namespace sim
