// vexaconfig-check <folder>: reads Vexa.ini of a folder the way VexaConfig does and reports
// the boards, lines and units it finds, and every problem: a file the tool refuses, unit
// sections it skips or would not reach (unit-number gaps), IDs outside a line, units sharing
// an ID, unknown models, board libraries that are not installed, and TimeOutTimes factors
// libVexa does not take as written (negative, or above its cap).
// Exit status: 0 clean, 1 problems found, 2 the file cannot be read.
#include <strings.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/textfile.h"
#include "support/ini_syntax.h"
#include "support/line_timing.h"
#include "support/platform/dynlib.h"
#include "support/platform/profile.h"
#include "support/wire/unit_kinds.h"

using namespace vexacfg;

namespace {

// Folders where a board library named in Vexa.ini may be found, in the order they are searched:
// the lib folder beside the program's folder (where libVexa lies once installed), the program's
// folder, then the dynamic loader's folders.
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

// The TimeOutTimes_n keys of the Board_n sections libVexa reads, read as libVexa reads them,
// whose factor it does not use as written.
void CheckTimeOutTimes(const TVexaIniClass& ini, const std::string& path, std::vector<std::string>& problems) {
  using line_timing::kMaxTimeOutTimes;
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
        problems.push_back(where + ": negative, taken as 0 (no wait before the line start, reply time-outs of 0 ms)");
      } else if (times > kMaxTimeOutTimes) {
        problems.push_back(where + ": above the maximum " + std::to_string(kMaxTimeOutTimes) + ", taken as " +
                           std::to_string(kMaxTimeOutTimes) + " (line start wait " +
                           std::to_string(line_timing::LineStartWaitMs(times)) + " ms, reply time-out " +
                           std::to_string(line_timing::ReplyTimeoutMs(times)) + " ms)");
      }
    }
  }
}

// The problems LoadVexaIni reports for the file; those about the model list only when the list
// was read.
void CheckLoad(ConfigModel& model, bool haveModels, std::vector<std::string>& problems) {
  std::string error;
  std::vector<std::string> notes;
  if (!LoadVexaIni(model, &error, &notes)) {
    problems.push_back("the tool refuses the file: " + error);
    return;
  }
  for (auto& n : notes) {
    if (!haveModels && n.find("model list") != std::string::npos) continue;
    problems.push_back(n);
  }
}

void PrintLine(const ConfigModel& model, int b, int l) {
  const TLineConfig& line = model.Boards[b].Lines[l];
  std::printf("  LINE %d: %s, %d slaves, baud rate %d, long frame %d\n", l + 1,
              line.IdAdd == 2 ? "full duplex" : "half duplex", line.StlMax, line.Baudrate, line.LongFrame);
  for (int s = 0; s < kSlotsPerLine; ++s) {
    const TStlRec& slot = model.Layout[b][l][s];
    if (!slot.IsUnitHead()) continue;
    std::printf("    ID %2d  %s_%d  %-5s Id=%s  Model=%s%s\n", s + 1, FamilyName(slot.TypeIdx).c_str(), slot.UnitNo,
                slot.Info.TypeName.c_str(), slot.IdList.c_str(), slot.UnitType.Model.c_str(),
                slot.MstFlg == 2   ? "  (multi-function master)"
                : slot.MstFlg == 1 ? "  (module)"
                                   : "");
  }
}

// Prints every used board with its lines and units; a board library that is not installed is a
// problem.
void CheckBoards(const ConfigModel& model, const TVexaIniClass& ini, std::vector<std::string>& problems) {
  const auto dirs = LibraryFolders();
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = model.Boards[b];
    if (!board.Used()) continue;
    const std::string kind = ini.ReadString("BOARD_" + std::to_string(board.BoardNo), "Kind", "VXMST01");
    const TBoardRec& row = BoardKinds[board.Kind];
    std::printf("BOARD %d: %s (kind %d, %s), %d line(s)\n", board.BoardNo, kind.c_str(), board.Kind, row.Caption,
                board.LineCount);
    if (platform::FindLibraryFile(kind.c_str(), dirs).empty())
      problems.push_back("BOARD_" + std::to_string(board.BoardNo) + ": board library lib" + kind +
                         ".so is not installed (looked beside the program, in ../lib and the system library path)");
    for (int l = 0; l < board.LineCount && l < kLinesPerBoard; ++l) PrintLine(model, b, l);
  }
}

// Unit sections the reader never reaches: numbers after a gap, above 500, and sections of
// types that only live inside their family's sections.
void CheckUnreachedUnits(const TVexaIniClass& ini, std::vector<std::string>& problems) {
  std::set<std::string> reported;
  for (const auto& name : ini.SectionNames()) {
    std::string_view typeName;
    int number = 0;
    if (!wire::SplitUnitSectionName(name, &typeName, &number)) {
      // "<type>_<digits>" that no reader forms: a leading zero or a number beyond the last unit.
      const size_t bar = name.rfind('_');
      if (bar != std::string::npos && bar + 1 < name.size() && FindUnitType(name.substr(0, bar)) >= 0 &&
          name.find_first_not_of("0123456789", bar + 1) == std::string::npos)
        problems.push_back(name + ": never read (the readers write unit numbers 1.." +
                           std::to_string(wire::kMaxUnitNumber) + " without leading zeros)");
      continue;
    }
    const std::string type(typeName);
    const int t = FindUnitType(type);
    if (t < 0) continue;
    if (t == kDio4 || t == kDio8 || t == kEnca) {
      problems.push_back(name + ": never read (" + type + " units belong in " + FamilyName(t) + "_n sections)");
      continue;
    }
    if (UnitTypes()[t].IdsPerChannel == 0) {
      problems.push_back(name + ": never read (type " + type + " has no IDs)");
      continue;
    }
    int stop = 1;
    while (stop <= 500 && ini.ReadInteger(type + "_" + std::to_string(stop), "Board", -1) != -1) ++stop;
    if (number > stop || number > 500) {
      if (!reported.insert(name).second) continue;
      problems.push_back(name + ": never read, the unit numbers of " + type + " stop at " + std::to_string(stop - 1) +
                         (number > 500 ? " (at most 500)" : " (" + type + "_" + std::to_string(stop) + " is missing)"));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexaconfig-check <folder>\n");
    return 2;
  }
  auto model = std::make_unique<ConfigModel>();
  std::string error;
  if (!LoadModelTable(*model, ProgramFolder() + kModelTableName, &error))
    std::fprintf(stderr, "warning: %s (model names are not checked)\n", error.c_str());
  const bool haveModels = error.empty();
  model->ClearLayout();
  model->SetOutputFolder(argv[1]);
  const std::string path = model->OutputFolder + kVexaIniName;

  TVexaIniClass ini(path);
  std::string bytes;
  if (!ReadFileBytes(path, bytes, &error)) {
    std::fprintf(stderr, "cannot read: %s\n", error.c_str());
    return 2;
  }
  ini.LoadFromBytes(bytes);

  std::vector<std::string> problems;
  CheckTimeOutTimes(ini, path, problems);
  CheckLoad(*model, haveModels, problems);
  std::printf("%s\n", path.c_str());
  CheckBoards(*model, ini, problems);
  CheckUnreachedUnits(ini, problems);

  if (problems.empty()) {
    std::printf("no problems\n");
    return 0;
  }
  std::printf("%zu problem(s):\n", problems.size());
  for (const auto& p : problems) std::printf("  %s\n", p.c_str());
  return 1;
}
