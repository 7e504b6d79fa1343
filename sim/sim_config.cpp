/*
 * Loads a configuration folder into a SimConfig, starting from an empty one. It resolves the
 * folder to a full path, reads Vexa.ini's boards, then its unit sections, then the optional
 * VexaSim.ini. A board the simulator cannot emulate, or two boards on one device, fails the whole
 * load. A unit with a bad board, line or ID list is still kept, with its fault in problem.
 * VexaSim.ini is strict: a malformed line, an unknown section or a repeated key fails the load
 * with file:line in the message.
 */
#include "sim/sim_config.h"

#include <cstdio>
#include <map>
#include <set>

#include "sim/text.h"
#include "support/board_part.h"
#include "support/idlist.h"
#include "support/ini_syntax.h"
#include "support/platform/file.h"
#include "support/platform/path.h"
#include "support/platform/profile.h"
#include "support/wire/line_window.h"
#include "support/wire/unit_kinds.h"

namespace sim {

namespace {

constexpr char kSimSection[] = "VexaSim";

// Section names of a file in order, each once (the first spelling wins, as in lookups).
std::vector<std::string> SectionNames(const std::string& text) {
  std::vector<std::string> names;
  ini::ForEachLine(ini::SkipUtf8Bom(text), [&](std::string_view line) {
    const ini::Line l = ini::ClassifyLine(line);
    if (l.kind != ini::LineKind::Section) return;
    for (const std::string& n : names)
      if (ini::SameName(n, l.name)) return;
    names.emplace_back(l.name);
  });
  return names;
}

// Boards are read through the same board part as Vexa.ini's [VEXA] section. An empty list means
// its Board count was out of the range the simulator serves.
bool ReadBoards(const std::string& path, const std::string& text, SimConfig* config, std::string* error) {
  const vexaini::BoardPart part = vexaini::ReadBoardPart(text);
  if (part.boards.empty()) {
    *error = Printf("%s: [VEXA] Board=%d: the simulator needs 1 to 4 boards", path.c_str(), part.boardCount);
    return false;
  }
  for (const vexaini::BoardSection& s : part.boards) {
    const std::string section = Printf("Board_%d", s.number);
    const char* kind = s.kind.c_str();
    SimBoard b;
    b.board = s.number;
    b.kind = s.kind;
    b.libBoardNo = s.libBoardNo;
    b.type = FindBoardKind(b.kind);
    if (b.type == nullptr) {
      *error = Printf("%s: [%s] Kind=%s: no board type the simulator emulates", path.c_str(), section.c_str(), kind);
      return false;
    }
    // libBoardNo counts from 0, hence the +1 in the message: libBoardNo 1 on a kind whose library
    // serves 1 board reports "board 2 of that kind, but its library serves 1".
    if (b.libBoardNo >= b.type->boards) {
      *error = Printf("%s: [%s] Kind=%s: board %d of that kind, but its library serves %d", path.c_str(),
                      section.c_str(), kind, b.libBoardNo + 1, b.type->boards);
      return false;
    }
    b.deviceName = Printf("%s%d", b.type->deviceBase, b.libBoardNo);
    // Two boards that would map to the same device file would share one device, so the second is
    // refused.
    for (const SimBoard& earlier : config->boards) {
      if (earlier.deviceName == b.deviceName) {
        *error = Printf("%s: boards %d (Kind=%s) and %d (Kind=%s) would both be device %s", path.c_str(), earlier.board,
                        earlier.kind.c_str(), s.number, kind, b.deviceName.c_str());
        return false;
      }
    }
    config->boards.push_back(b);
  }
  return true;
}

// Only sections whose name parses as a unit are read, and a second section for the same kind and
// number is skipped.
void ReadUnits(const std::string& path, const std::string& text, SimConfig* config) {
  std::set<std::pair<int, int>> seen;
  for (const std::string& section : SectionNames(text)) {
    int kind = 0, unit = 0;
    if (!ParseUnitName(section, &kind, &unit) || !seen.insert({kind, unit}).second) continue;
    // Read through the same lookups as the library, under the name it forms.
    SimUnit u;
    // The name is rebuilt from the kind number, so the Kind, Board, Line and Id lookups below use
    // the spelling the library forms rather than the file's.
    u.name = Printf("%s_%d", wire::UnitKindName(kind), unit);
    u.wiring.kind = kind;
    u.wiring.unit = unit;
    char value[260];
    platform::GetPrivateProfileString(u.name.c_str(), "Kind", "", value, sizeof value, path.c_str());
    u.wiring.model = value;
    // A missing Board or Line reads as -1, which the checks below report as not a configured board
    // or not a line.
    u.wiring.board = platform::GetPrivateProfileInt(u.name.c_str(), "Board", -1, path.c_str());
    u.wiring.line = platform::GetPrivateProfileInt(u.name.c_str(), "Line", -1, path.c_str());
    platform::GetPrivateProfileString(u.name.c_str(), "Id", "-1", value, sizeof value, path.c_str());
    int ids[idlist::kMaxIds];
    idlist::ParseIdList(value, ids);
    // IDs are taken up to the first that is 0 or below, so the default "-1" yields none and the
    // unit gets "no link ID".
    for (int id : ids) {
      if (id <= 0) break;
      u.wiring.ids.push_back(id);
    }
    const SimBoard* board = nullptr;
    for (const SimBoard& b : config->boards)
      if (b.board == u.wiring.board) board = &b;
    if (board == nullptr) {
      u.problem = Printf("Board=%d is not a configured board", u.wiring.board);
    } else if (u.wiring.line < 1 || u.wiring.line > board->type->lines) {
      u.problem =
          Printf("Line=%d is not a line of board %d (1..%d)", u.wiring.line, u.wiring.board, board->type->lines);
    } else if (u.wiring.ids.empty()) {
      u.problem = "no link ID";
    } else {
      for (int id : u.wiring.ids)
        if (id > wire::kMaxLinkId) u.problem = Printf("link ID %d above %d", id, wire::kMaxLinkId);
    }
    config->units.push_back(std::move(u));
  }
}

// A missing VexaSim.ini is no error. Once a line fails, later lines are still counted but ignored,
// so the first failure is the one reported.
bool ReadSimIni(const std::string& path, SimConfig* config, std::string* error) {
  std::string text;
  if (!platform::ReadWholeFile(path.c_str(), text)) return true;  // optional
  std::string section;
  bool inSimSection = false;
  bool ok = true;
  int lineNo = 0;
  // Section and key are both lowered, so "[dio_1] Input" after "[DIO_1] input" is reported as
  // given twice.
  std::map<std::string, int> keysSeen;  // "<section>\n<key>" in lower case -> line
  ini::ForEachLine(ini::SkipUtf8Bom(text), [&](std::string_view raw) {
    ++lineNo;
    if (!ok) return;
    const ini::Line line = ini::ClassifyLine(raw);
    auto fail = [&](const std::string& why) {
      *error = Printf("%s:%d: ", path.c_str(), lineNo) + why;
      ok = false;
    };
    switch (line.kind) {
      case ini::LineKind::Blank:
      case ini::LineKind::Comment:
        return;
      case ini::LineKind::Text:
        return fail("neither [section] nor key=value: " + std::string(raw.substr(0, 80)));
      case ini::LineKind::Section: {
        section = line.name;
        inSimSection = ini::SameName(section, kSimSection);
        int kind = 0, unit = 0;
        if (!inSimSection && !ParseUnitName(section, &kind, &unit))
          return fail("[" + section + "] is neither [VexaSim] nor a unit section such as [DIO_1]");
        return;
      }
      case ini::LineKind::Key:
        break;
    }
    const std::string key(line.name);
    const std::string value(ini::Unquote(line.value));
    if (section.empty()) return fail("key " + key + " before the first section");
    const std::string id = Lower(section) + "\n" + Lower(key);
    if (!keysSeen.emplace(id, lineNo).second)
      return fail(Printf("[%s] %s given twice (first on line %d)", section.c_str(), key.c_str(), keysSeen[id]));
    if (inSimSection) {
      long long ms = 0;
      if (!ini::SameName(key, "CycleMs")) return fail("[" + section + "] " + key + ": unknown key (known: CycleMs)");
      if (!ParseSettingNumber(value, kMinCycleMs, kMaxCycleMs, &ms))
        return fail(
            Printf("[%s] CycleMs=%s: milliseconds %u..%u", section.c_str(), value.c_str(), kMinCycleMs, kMaxCycleMs));
      // The only key of [VexaSim]; milliseconds are kept as microseconds, for example CycleMs=2
      // gives 2000.
      config->cycleUs = static_cast<uint32_t>(ms) * 1000u;
      return;
    }
    // Unit settings are kept as text with their line number and are not checked here. A section
    // naming a valid unit kind is accepted even if Vexa.ini has no such unit.
    config->settings.push_back(UnitSetting{section, key, value, lineNo});
  });
  return ok;
}

}  // namespace

const wire::BoardTypeRow* FindBoardKind(const std::string& kind) { return wire::BoardTypeOfKind(kind.c_str()); }

bool ParseUnitName(const std::string& text, int* kind, int* unit) {
  std::string_view name;
  int number = 0;
  if (!wire::SplitUnitSectionName(text, &name, &number)) return false;
  const int k = wire::UnitKindOfName(name);
  // UnitKindOfName returns 0 for a name that is no unit kind, which rejects the section.
  if (k == 0) return false;
  *kind = k;
  *unit = number;
  return true;
}

// On failure, *config keeps whatever was read before the failing step.
bool LoadSimConfig(const std::string& folder, SimConfig* config, std::string* error) {
  *config = SimConfig{};
  char full[4096];
  if (!platform::GetFullPathName(folder.c_str(), full, sizeof full)) {
    *error = "bad configuration folder name: " + folder;
    return false;
  }
  config->folder = full;
  const std::string vexaIni = config->folder + "/Vexa.ini";
  std::string text;
  if (!platform::ReadWholeFile(vexaIni.c_str(), text)) {
    *error = "cannot read " + vexaIni;
    return false;
  }
  if (!ReadBoards(vexaIni, text, config, error)) return false;
  ReadUnits(vexaIni, text, config);
  return ReadSimIni(config->folder + "/VexaSim.ini", config, error);
}

}  // namespace sim
