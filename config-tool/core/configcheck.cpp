#include "config-tool/core/configcheck.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "config-tool/core/modeltable.h"
#include "support/ini_syntax.h"
#include "support/line_timing.h"
#include "support/platform/dynlib.h"
#include "support/platform/profile.h"
#include "support/wire/unit_kinds.h"

namespace vexacfg {

namespace {

// Appends printf-style text (the formats are the checker's own literals).
__attribute__((format(printf, 2, 3))) void Appendf(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  out.append(big.data(), static_cast<size_t>(n));
}

TCheckProblem Problem(std::string text, std::string section = {}) {
  TCheckProblem p;
  p.Text = std::move(text);
  p.Section = std::move(section);
  return p;
}

// The TimeOutTimes_n keys of the Board_n sections libVexa reads, read as libVexa reads them,
// whose factor it does not use as written.
void CheckTimeOutTimes(const TVexaIniClass& ini, std::vector<TCheckProblem>& problems) {
  using line_timing::kMaxTimeOutTimes;
  const std::string& path = ini.FileName();
  bool seen[5] = {};
  for (const auto& section : ini.SectionNames()) {
    // "Board_1" .. "Board_4" in any case; a repeated section counts once (its first block).
    if (section.size() != 7 || strncasecmp(section.c_str(), "Board_", 6) != 0 || section[6] < '1' || section[6] > '4')
      continue;
    if (std::exchange(seen[section[6] - '0'], true)) continue;
    for (int k = 1; k <= 4; ++k) {
      const std::string key = "TimeOutTimes_" + std::to_string(k);
      if (!ini.ValueExists(section, key)) continue;
      const std::string raw = ini.ReadString(section, key, "");
      const std::string_view value = ini::Unquote(raw);
      if (ini::TrimBlanks(value).empty()) continue;  // libVexa takes its default, 1
      const int32_t times = platform::ParseProfileInt(value);
      const std::string where = path + " [" + section + "] " + key + "=" + raw;
      if (times < 0) {
        problems.push_back(Problem(
            where + ": negative, taken as 0 (no wait before the line start, reply time-outs of 0 ms)", section));
      } else if (times > kMaxTimeOutTimes) {
        problems.push_back(Problem(where + ": above the maximum " + std::to_string(kMaxTimeOutTimes) + ", taken as " +
                                       std::to_string(kMaxTimeOutTimes) + " (line start wait " +
                                       std::to_string(line_timing::LineStartWaitMs(times)) + " ms, reply time-out " +
                                       std::to_string(line_timing::ReplyTimeoutMs(times)) + " ms)",
                                   section));
      }
    }
  }
}

// The section a reader's note names first ("DIO_3: ...", "BOARD_2: ..."); empty when the
// note is about the file.
std::string NoteSection(const std::string& note) {
  const size_t colon = note.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  const std::string head = note.substr(0, colon);
  if (head.find_first_of("/ \\") != std::string::npos) return {};
  return head;
}

// The problems the reader reports for the image; those about the model list only when the
// list was read. False when the reader refuses the image.
bool CheckLoad(ConfigModel& model, const TVexaIniClass& ini, bool haveModels, std::vector<TCheckProblem>& problems) {
  std::string error;
  std::vector<std::string> notes;
  if (!LoadVexaIniImage(model, ini, &error, &notes)) {
    problems.push_back(Problem("the tool refuses the file: " + error));
    return false;
  }
  for (auto& n : notes) {
    if (!haveModels && n.find("model list") != std::string::npos) continue;
    std::string section = NoteSection(n);
    problems.push_back(Problem(std::move(n), std::move(section)));
  }
  return true;
}

void ListLine(const ConfigModel& model, int b, int l, std::string& out) {
  const TLineConfig& line = model.Boards[b].Lines[l];
  Appendf(out, "  LINE %d: %s, %d slaves, baud rate %d, long frame %d\n", l + 1,
          line.IdAdd == 2 ? "full duplex" : "half duplex", line.StlMax, line.Baudrate, line.LongFrame);
  for (int s = 0; s < kSlotsPerLine; ++s) {
    const TStlRec& slot = model.Layout[b][l][s];
    if (!slot.IsUnitHead()) continue;
    Appendf(out, "    ID %2d  %s_%d  %-5s Id=%s  Model=%s%s\n", s + 1, FamilyName(slot.TypeIdx).c_str(), slot.UnitNo,
            slot.Info.TypeName.c_str(), slot.IdList.c_str(), slot.UnitType.Model.c_str(),
            slot.MstFlg == 2   ? "  (multi-function master)"
            : slot.MstFlg == 1 ? "  (module)"
                               : "");
  }
}

// Lists every used board with its lines and units; a board library that is not installed is a
// problem.
void CheckBoards(const ConfigModel& model, const TVexaIniClass& ini, const std::vector<std::string>& dirs,
                 TCheckResult& result) {
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = model.Boards[b];
    if (!board.Used()) continue;
    const std::string section = "BOARD_" + std::to_string(board.BoardNo);
    const std::string kind = ini.ReadString(section, "Kind", "VXMST01");
    const TBoardRec& row = BoardKinds[board.Kind];
    Appendf(result.Listing, "BOARD %d: %s (kind %d, %s), %d line(s)\n", board.BoardNo, kind.c_str(), board.Kind,
            row.Caption, board.LineCount);
    if (platform::FindLibraryFile(kind.c_str(), dirs).empty()) {
      TCheckProblem p =
          Problem(section + ": board library lib" + kind +
                      ".so is not installed (looked beside the program, in ../lib and the system library path)",
                  section);
      p.OfComputer = true;
      result.Problems.push_back(std::move(p));
    }
    for (int l = 0; l < board.LineCount && l < kLinesPerBoard; ++l) ListLine(model, b, l, result.Listing);
  }
}

// Unit sections the reader never reaches: numbers after a gap, above 500, and sections of
// types that only live inside their family's sections.
void CheckUnreachedUnits(const TVexaIniClass& ini, std::vector<TCheckProblem>& problems) {
  std::set<std::string> reported;
  std::map<int, int> stops;
  for (const auto& name : ini.SectionNames()) {
    std::string_view typeName;
    int number = 0;
    if (!wire::SplitUnitSectionName(name, &typeName, &number)) {
      // "<type>_<digits>" that no reader forms: a leading zero or a number beyond the last unit.
      const size_t bar = name.rfind('_');
      if (bar != std::string::npos && bar + 1 < name.size() && FindUnitType(name.substr(0, bar)) >= 0 &&
          name.find_first_not_of("0123456789", bar + 1) == std::string::npos)
        problems.push_back(Problem(name + ": never read (the readers write unit numbers 1.." +
                                       std::to_string(wire::kMaxUnitNumber) + " without leading zeros)",
                                   name));
      continue;
    }
    const std::string type(typeName);
    const int t = FindUnitType(type);
    if (t < 0) continue;
    if (t == kDio4 || t == kDio8 || t == kEnca) {
      problems.push_back(
          Problem(name + ": never read (" + type + " units belong in " + FamilyName(t) + "_n sections)", name));
      continue;
    }
    if (UnitTypes()[t].IdsPerChannel == 0) {
      problems.push_back(Problem(name + ": never read (type " + type + " has no IDs)", name));
      continue;
    }
    // Where the reader stops for this type, found once per type (the image does not change).
    auto [known, added] = stops.try_emplace(t, 1);
    int& stop = known->second;
    if (added)
      while (stop <= 500 && ini.ReadInteger(type + "_" + std::to_string(stop), "Board", -1) != -1) ++stop;
    if (number > stop || number > 500) {
      if (!reported.insert(name).second) continue;
      problems.push_back(
          Problem(name + ": never read, the unit numbers of " + type + " stop at " + std::to_string(stop - 1) +
                      (number > 500 ? " (at most 500)" : " (" + type + "_" + std::to_string(stop) + " is missing)"),
                  name));
    }
  }
}

// Reads a whole decimal number of at most four digits from `text`; -1 when it is none.
int SmallNumber(std::string_view text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  return n;
}

// The slot a problem's section leads to: a unit section its first ID, a CTR_b_l_s section its
// slot, a board section the board's first line.
void Locate(TCheckProblem& p, const TVexaIniClass& ini) {
  const std::string& sec = p.Section;
  if (sec.empty()) return;
  int board = -1, line = -1, slot = -1;
  if (strncasecmp(sec.c_str(), "BOARD_", 6) == 0) {
    board = SmallNumber(std::string_view(sec).substr(6));
    line = 1;
    slot = -1;
  } else if (strncasecmp(sec.c_str(), "CTR_", 4) == 0) {
    const std::string_view rest = std::string_view(sec).substr(4);
    const size_t a = rest.find('_');
    const size_t c = a == std::string_view::npos ? a : rest.find('_', a + 1);
    if (c == std::string_view::npos) return;
    board = SmallNumber(rest.substr(0, a));
    line = SmallNumber(rest.substr(a + 1, c - a - 1));
    slot = SmallNumber(rest.substr(c + 1)) + 1;  // CTR slots count from 0
    if (slot == 0) return;
  } else if (ini.SectionExists(sec)) {
    const TVXIniStlRec unit = ini.ReadUnit(sec);
    const std::string_view ids = unit.Id;
    board = unit.Board;
    line = unit.Line;
    slot = SmallNumber(ini::TrimBlanks(ids.substr(0, ids.find(','))));
  } else {
    return;
  }
  if (!ValidSlot(board - 1, line - 1, 0)) return;
  p.Board = board - 1;
  p.Line = line - 1;
  if (slot >= 1 && slot <= kSlotsPerLine) p.Slot = slot - 1;
}

}  // namespace

std::vector<std::string> LibraryFolders() {
  std::vector<std::string> dirs;
  const std::string exe = ProgramFolder();
  if (!exe.empty()) {
    dirs.push_back(exe + "../lib");
    dirs.push_back(exe);
  }
  for (std::string& d : platform::LoaderFolders()) dirs.push_back(std::move(d));
  return dirs;
}

TCheckResult CheckVexaIni(ConfigModel& model, const TVexaIniClass& ini, bool haveModels,
                          const std::vector<std::string>& libraryFolders) {
  TCheckResult result;
  CheckTimeOutTimes(ini, result.Problems);
  CheckLoad(model, ini, haveModels, result.Problems);
  CheckBoards(model, ini, libraryFolders, result);
  CheckUnreachedUnits(ini, result.Problems);
  const std::string& path = ini.FileName();
  const std::string file = path.substr(path.find_last_of('/') + 1);
  for (auto& p : result.Problems) {
    p.File = file;
    Locate(p, ini);
  }
  return result;
}

}  // namespace vexacfg
