// What the suites of one unit kind against the link share: a temporary folder with the
// configuration and its own runtime directory, the link opened on it (not running: tests step
// it or start its thread), the words of the unit's line on board 1 line 2 (the second line,
// so a wrong line window shows), the simulator's settings of the unit, and the unit's log lines.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/link.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"

namespace simtest {

inline constexpr int kUnitBoard = 1;
inline constexpr int kUnitLine = 2;
inline constexpr uint32_t kUnitLineWindow = 2048;  // device word of line 2's window

inline int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class UnitLinkTest : public ::testing::Test {
 protected:
  void TearDown() override { testutil::SetEnv("VEXA_RUNTIME_DIR", ""); }

  // Writes Vexa.ini, VexaSim.ini and, with a level, VexaLog.ini; points VEXA_RUNTIME_DIR at the
  // folder's runtime directory and opens the link on the folder.
  void OpenLink(const std::string& vexaIni, const std::string& simIni, const std::string& logLevel = "") {
    m_folder.Write("Vexa.ini", vexaIni);
    m_folder.Write("VexaSim.ini", simIni);
    if (!logLevel.empty()) m_folder.Write("VexaLog.ini", "[LOG]\r\nLOGLEVEL=" + logLevel + "\r\n");
    testutil::SetEnv("VEXA_RUNTIME_DIR", m_folder.runtime());
    std::string error;
    m_link = sim::Link::Open(m_folder.path(), {}, &error);
    ASSERT_TRUE(m_link) << error;
  }
  // A simulator setting of `section`'s unit.
  void SetUnit(const std::string& section, const std::string& key, const std::string& value) {
    std::string error;
    ASSERT_TRUE(m_link->Set(section, key, value, &error)) << error;
  }
  // Words of the unit line (area: wire::kAreaInput, kAreaOutput or kAreaStatus).
  uint16_t Word(uint32_t area, int id) {
    return m_link->BoardImage(kUnitBoard).PeekWord(kUnitLineWindow + area + id);
  }
  uint16_t OutWord(int id) { return Word(wire::kAreaOutput, id); }
  uint16_t InWord(int id) { return Word(wire::kAreaInput, id); }
  void Poke(uint32_t area, int id, uint16_t word) {
    m_link->BoardImage(kUnitBoard).PokeWord(kUnitLineWindow + area + id, word);
  }
  // The log lines that contain `marker`, after their date and time.
  std::vector<std::string> UnitLog(const char* marker) {
    std::vector<std::string> lines;
    for (const std::string& line : vexatest::LogLines(m_folder))
      if (line.find(marker) != std::string::npos) lines.push_back(line.size() > 18 ? line.substr(18) : line);
    return lines;
  }

  vexatest::TempFolder m_folder;
  std::unique_ptr<sim::Link> m_link;
};

}  // namespace simtest
