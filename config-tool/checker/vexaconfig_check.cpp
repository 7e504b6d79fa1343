// vexaconfig-check <folder>: reads Vexa.ini of a folder the way VexaConfig does and reports
// the boards, lines and units it finds, and every problem: a file the tool refuses, unit
// sections it skips or would not reach (unit-number gaps), IDs outside a line, units sharing
// an ID, unknown models, board libraries that are not installed, and TimeOutTimes factors
// libVexa does not take as written (negative, or above its cap).
// Exit status: 0 clean, 1 problems found, 2 the file cannot be read.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/textfile.h"
#include "support/ini_syntax.h"
#include "support/line_timing.h"
#include "support/platform/profile.h"

namespace fs = std::filesystem;
using namespace vexacfg;

namespace {

// Folders where a board library named in Vexa.ini may be found: the lib folder beside the
// program's folder, the program's folder, LD_LIBRARY_PATH, the folders of ld.so.conf and the
// default system folders.
std::vector<std::string> LibraryFolders() {
  std::vector<std::string> dirs;
  const std::string exe = ProgramFolder();
  if (!exe.empty()) {
    dirs.push_back(exe + "../lib");
    dirs.push_back(exe);
  }
  if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
    std::string list = env;
    size_t start = 0;
    while (start <= list.size()) {
      const size_t end = list.find(':', start);
      const std::string d = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!d.empty()) dirs.push_back(d);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  std::vector<std::string> confs = {"/etc/ld.so.conf"};
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/etc/ld.so.conf.d", ec))
    if (e.path().extension() == ".conf") confs.push_back(e.path().string());
  for (const auto& conf : confs) {
    std::ifstream in(conf);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '/') dirs.push_back(line.substr(0, line.find_first_of(" \t#")));
    }
  }
  for (const char* d : {"/lib", "/usr/lib", "/lib64", "/usr/lib64", "/usr/local/lib", "/lib/x86_64-linux-gnu",
                        "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu"})
    dirs.push_back(d);
  return dirs;
}

// Where lib<Kind>.so or <Kind>.so lies, or "" (a trailing ".dll" of the name is dropped).
std::string FindLibrary(std::string kind, const std::vector<std::string>& dirs) {
  if (kind.size() > 4 && kind.compare(kind.size() - 4, 4, ".dll") == 0) kind.resize(kind.size() - 4);
  if (kind.empty() || kind.find('/') != std::string::npos) return "";
  std::error_code ec;
  for (const auto& d : dirs)
    for (const std::string& name : {"lib" + kind + ".so", kind + ".so"}) {
      const fs::path p = fs::path(d) / name;
      if (fs::is_regular_file(p, ec)) return p.string();
    }
  return "";
}

bool ParseUnitSection(const std::string& name, std::string& type, int& number) {
  const size_t us = name.rfind('_');
  if (us == std::string::npos || us == 0 || us + 1 >= name.size()) return false;
  for (size_t i = us + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  if (name.size() - us - 1 > 6) return false;
  type = name.substr(0, us);
  number = std::atoi(name.c_str() + us + 1);
  return true;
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
  std::vector<std::string> notes;
  if (!LoadVexaIni(*model, &error, &notes)) {
    problems.push_back("the tool refuses the file: " + error);
  } else {
    for (auto& n : notes) {
      if (!haveModels && n.find("model list") != std::string::npos) continue;
      problems.push_back(n);
    }
  }

  std::printf("%s\n", path.c_str());
  const auto dirs = LibraryFolders();
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = model->Boards[b];
    if (!board.Used()) continue;
    const std::string kind = ini.ReadString("BOARD_" + std::to_string(board.BoardNo), "Kind", "VXMST01");
    const TBoardRec& row = BoardKinds[board.Kind];
    std::printf("BOARD %d: %s (kind %d, %s), %d line(s)\n", board.BoardNo, kind.c_str(), board.Kind, row.Caption,
                board.LineCount);
    const std::string lib = FindLibrary(kind, dirs);
    if (lib.empty())
      problems.push_back("BOARD_" + std::to_string(board.BoardNo) + ": board library lib" + kind +
                         ".so is not installed (looked beside the program, in ../lib and the system library path)");
    for (int l = 0; l < board.LineCount && l < kLinesPerBoard; ++l) {
      const TLineConfig& line = board.Lines[l];
      std::printf("  LINE %d: %s, %d slaves, baud rate %d, long frame %d\n", l + 1,
                  line.IdAdd == 2 ? "full duplex" : "half duplex", line.StlMax, line.Baudrate, line.LongFrame);
      for (int s = 0; s < kSlotsPerLine; ++s) {
        const TStlRec& slot = model->Layout[b][l][s];
        if (!slot.IsUnitHead()) continue;
        std::printf("    ID %2d  %s_%d  %-5s Id=%s  Model=%s%s\n", s + 1, FamilyName(slot.TypeIdx).c_str(), slot.UnitNo,
                    slot.Info.TypeName.c_str(), slot.IdList.c_str(), slot.UnitType.Model.c_str(),
                    slot.MstFlg == 2 ? "  (multi-function master)" : slot.MstFlg == 1 ? "  (module)" : "");
      }
    }
  }

  // Unit sections the reader never reaches: numbers after a gap, above 500, and sections of
  // types that only live inside their family's sections.
  std::set<std::string> reported;
  for (const auto& name : ini.SectionNames()) {
    std::string type;
    int number = 0;
    if (!ParseUnitSection(name, type, number)) continue;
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

  if (problems.empty()) {
    std::printf("no problems\n");
    return 0;
  }
  std::printf("%zu problem(s):\n", problems.size());
  for (const auto& p : problems) std::printf("  %s\n", p.c_str());
  return 1;
}
