// Test helpers of the libVexa tests: a private working folder with its runtime dir, and the
// reading of log files.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace vexatest {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/vexa-test-XXXXXX";
    path_ = mkdtemp(pattern);
    std::filesystem::create_directory(path_ + "/runtime");
    chmod((path_ + "/runtime").c_str(), 0700);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string runtime() const { return path_ + "/runtime"; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ + "/" + name); }

 private:
  std::string path_;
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
