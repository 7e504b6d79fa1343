#include "tools/vexactl/unit_since.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "support/platform/clock.h"
#include "support/platform/file.h"
#include "support/platform/runtime_dir.h"

namespace vexactl {
namespace {

constexpr char kHeader[] = "vexactl since 1\n";
constexpr size_t kMaxFileBytes = 256 * 1024;  // far above 4 boards x 4 lines x 63 units
constexpr size_t kMaxUnits = 4096;
const char* const kStates[] = {"answering", "silent", "trouble", "not-configured"};

// FNV-1a: names the book of a configuration after its path.
uint64_t PathHash(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A unit section name as a key of the file: letters, digits and '_' only, at most 32.
bool ValidName(const std::string& s) {
  if (s.empty() || s.size() > 32) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_') return false;
  return true;
}

// The file writes "not-configured" so that a line splits at spaces.
std::string FileState(const std::string& state) { return state == "not configured" ? "not-configured" : state; }
std::string ShownState(const std::string& state) { return state == "not-configured" ? "not configured" : state; }

bool ValidState(const std::string& s) {
  for (const char* k : kStates)
    if (s == k) return true;
  return false;
}

// A decimal count of seconds 0..2^40 (far beyond any date), nothing else.
bool ParseSeconds(const std::string& s, int64_t* out) {
  if (s.empty() || s.size() > 13) return false;
  int64_t v = 0;
  for (unsigned char c : s) {
    if (!std::isdigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  if (v > (int64_t{1} << 40)) return false;
  *out = v;
  return true;
}

}  // namespace

const char* UnitStateName(const UnitState& u) {
  if (u.trouble.empty()) return "answering";
  if (u.trouble.find(" not configured") != std::string::npos && !u.read) return "not configured";
  if (u.read && (u.condition & 0x8000u) != 0) return "silent";
  return "trouble";
}

std::string TimeText(int64_t seconds) {
  const platform::LocalTime t = platform::LocalTimeOf(seconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

bool SinceBook::Load(const std::string& vexaIni) {
  m_units.clear();
  m_path.clear();
  std::string dir;
  if (!platform::RuntimeDir(dir)) return false;
  char name[40];
  std::snprintf(name, sizeof name, "/vexactl-since-%016" PRIx64, PathHash(vexaIni));
  m_path = dir + name;
  std::string text;
  if (platform::ReadWholeFile(m_path.c_str(), text) && text.size() <= kMaxFileBytes) Parse(text);
  return true;
}

// Lines "UNIT STATE SINCE AFTER SEEN" below the header; a line that is not exactly that is
// skipped, and a file without the header is taken as empty.
void SinceBook::Parse(const std::string& text) {
  m_units.clear();
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) return;
  size_t pos = sizeof kHeader - 1;
  while (pos < text.size() && m_units.size() < kMaxUnits) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // a torn last line
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::vector<std::string> f;
    size_t a = 0;
    while (a <= line.size() && f.size() < 6) {
      size_t b = line.find(' ', a);
      if (b == std::string::npos) b = line.size();
      f.push_back(line.substr(a, b - a));
      a = b + 1;
    }
    Since s;
    if (f.size() != 5 || !ValidName(f[0]) || !ValidState(f[1]) || !ParseSeconds(f[2], &s.since) ||
        !ParseSeconds(f[3], &s.after) || !ParseSeconds(f[4], &s.seen) || s.after > s.since || s.since > s.seen)
      continue;
    s.state = ShownState(f[1]);
    m_units[Upper(f[0])] = s;
  }
}

std::string SinceBook::Text() const {
  std::string t = kHeader;
  for (const auto& [name, s] : m_units)
    t += name + " " + FileState(s.state) + " " + std::to_string(s.since) + " " + std::to_string(s.after) + " " +
         std::to_string(s.seen) + "\n";
  return t;
}

std::vector<StateEvent> SinceBook::Update(Snapshot* snap, int64_t now) {
  std::vector<StateEvent> events;
  // Units Vexa.ini no longer has leave the book, which so stays the size of the configuration.
  std::map<std::string, Since> kept;
  for (const UnitState& u : snap->units) {
    auto it = m_units.find(Upper(u.config.section));
    if (it != m_units.end()) kept.insert(*it);
  }
  m_units = std::move(kept);
  for (UnitState& u : snap->units) {
    u.state = UnitStateName(u);
    const std::string key = Upper(u.config.section);
    if (!ValidName(key)) continue;
    auto it = m_units.find(key);
    if (it == m_units.end()) {
      if (m_units.size() >= kMaxUnits) continue;
      it = m_units.emplace(key, Since{u.state, now, 0, now}).first;
    } else if (it->second.state != u.state || now < it->second.seen) {
      // A clock set back makes the book's times meaningless: start again from this look.
      const bool ordered = now >= it->second.seen;
      if (ordered) events.push_back(StateEvent{u.config.section, it->second.state, u.state, now});
      it->second = Since{u.state, now, ordered ? it->second.seen : 0, now};
    } else {
      it->second.seen = now;
    }
    u.since = it->second.since;
    u.sinceAfter = it->second.after;
  }
  return events;
}

bool SinceBook::Save(std::string* error) const {
  if (m_path.empty()) {
    *error = "no runtime directory to keep the since-times in";
    return false;
  }
  return platform::ReplaceFile(m_path, Text(), error);
}

}  // namespace vexactl
