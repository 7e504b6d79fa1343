// Test helpers of the libVexa tests: a private working folder with its runtime dir, and the
// reading of log files.
#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

namespace vexatest {

// Vexa.ini with one test board (the test board library, tests/vexa/test_board_library.cpp): line
// 1 started up to ID 10, line 2 up to ID 20, no wait at the line start.
inline constexpr char kOneTestBoard[] =
    "[VEXA]\r\nBoard=1\r\n\r\n"
    "[Board_1]\r\nKind=VXTestBrd\r\nStlMax_1=10\r\nStlMax_2=20\r\nTimeOutTimes_1=0\r\nTimeOutTimes_2=0\r\n";

// A fresh folder (kept when the test failed) with an empty runtime dir inside.
class TempFolder : public testutil::TempFolder {
 public:
  TempFolder() {
    std::error_code ec;
    std::filesystem::create_directory(runtime(), ec);
    std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all, ec);
  }
  std::string runtime() const { return path() + "/runtime"; }
  void Write(const std::string& name, const std::string& text) const { testutil::WriteFile(file(name), text); }
  std::string Read(const std::string& name) const { return testutil::ReadFile(file(name)); }
  bool Exists(const std::string& name) const { return testutil::Exists(file(name)); }
};

// The lines of a log file, without their CR LF.
inline std::vector<std::string> LogLines(const TempFolder& folder, const std::string& file = "VexaLog_0000.log") {
  std::vector<std::string> lines;
  const std::string text = folder.Read(file);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back("<unterminated>" + text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The text of each line after its date and time: the prefix and the message.
inline std::vector<std::string> LogTexts(const TempFolder& folder, const std::string& file = "VexaLog_0000.log") {
  static const std::regex shape(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d (@@   |\*\*   |##    |\+\+     )(.*)$)");
  std::vector<std::string> texts;
  for (const std::string& line : LogLines(folder, file)) {
    std::smatch m;
    if (std::regex_match(line, m, shape))
      texts.push_back(m[1].str() + m[2].str());
    else
      texts.push_back("<bad line>" + line);
  }
  return texts;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const auto& l : lines)
    if (l == wanted) return true;
  return false;
}

inline int CountOf(const std::vector<std::string>& lines, const std::string& wanted) {
  int n = 0;
  for (const auto& l : lines) n += l == wanted;
  return n;
}

}  // namespace vexatest
