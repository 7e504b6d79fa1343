// Helpers for the link tests: configuration folders written from a few lines, and vexa-sim run
// as a real process with its output captured.
#pragma once

#include <string>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace simtest {

struct UnitLine {
  std::string section;  // "DIO_1"
  int board;
  int line;
  std::string ids;        // "3" or "3,4"
  std::string kind = "";  // Kind key; the section's kind name when empty
};

// Vexa.ini with the given board Kinds (all lines started with IDs up to 8) and units.
// timeOutTimes > 0 sets TimeOutTimes_1/_2 of every board (replies waited for timeOutTimes x 200 ms).
inline std::string VexaIni(const std::vector<std::string>& boards, const std::vector<UnitLine>& units,
                           int timeOutTimes = 0) {
  std::string s = "[VEXA]\r\nBoard=" + std::to_string(boards.size()) + "\r\n";
  const std::string timeOut = timeOutTimes > 0 ? "TimeOutTimes_1=" + std::to_string(timeOutTimes) +
                                                     "\r\nTimeOutTimes_2=" + std::to_string(timeOutTimes) + "\r\n"
                                               : "";
  for (size_t b = 0; b < boards.size(); ++b)
    s += "[BOARD_" + std::to_string(b + 1) + "]\r\nKind=" + boards[b] +
         "\r\nLineMax=2\r\nStlMax_1=8\r\nStlMax_2=8\r\n" + timeOut;
  for (const UnitLine& u : units) {
    const std::string kind = u.kind.empty() ? u.section.substr(0, u.section.find('_')) : u.kind;
    s += "[" + u.section + "]\r\nKind=" + kind + "\r\nBoard=" + std::to_string(u.board) +
         "\r\nLine=" + std::to_string(u.line) + "\r\nId=" + u.ids + "\r\n";
  }
  return s;
}

// vexa-sim with the given arguments; stdout and stderr go to one pipe the test reads.
class SimProcess : public testutil::ChildProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) : ChildProcess(VEXA_SIM_PROGRAM, args, true) {}
};

// Runs vexa-sim to its end: exit code, with everything it wrote in *output.
inline int RunSim(const std::vector<std::string>& args, std::string* output) {
  SimProcess p(args);
  *output = p.Output();
  return p.Wait();
}

}  // namespace simtest
