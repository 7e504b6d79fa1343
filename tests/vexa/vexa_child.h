// Runs code against libVexa in a child process: the child changes into a working folder, uses
// its own VEXA_RUNTIME_DIR, loads libVexa from the build tree (so its load sequence runs there),
// and reports back over a pipe. Tests never load libVexa into the test process itself.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "include/vexa.h"

namespace vexatest {

// Resolves an export of the loaded library by its name, typed as declared in vexa.h.
#define VX(handle, name) reinterpret_cast<decltype(&::name)>(dlsym((handle), #name))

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

// A child process that loads libVexa in `folder`. `body` gets the library handle, a line
// writer to the parent and a blocking "wait for the parent" call.
class VexaChild {
 public:
  using Body = std::function<void(void* lib, const std::function<void(const std::string&)>& report,
                                  const std::function<void()>& waitParent)>;

  VexaChild(const TempFolder& folder, Body body) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      if (chdir(folder.path().c_str()) != 0) _exit(90);
      setenv("VEXA_RUNTIME_DIR", folder.runtime().c_str(), 1);
      setenv("VXTEST_TRACE", (folder.path() + "/trace.txt").c_str(), 1);
      void* lib = dlopen(VEXA_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
      if (lib == nullptr) _exit(91);
      const int out = up[1];
      const int in = down[0];
      body(
          lib,
          [out](const std::string& line) {
            const std::string l = line + "\n";
            if (write(out, l.data(), l.size()) < 0) _exit(92);
          },
          [in] {
            char c;
            if (read(in, &c, 1) != 1) _exit(93);
          });
      dlclose(lib);
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    from_ = fdopen(up[0], "r");
    // Unbuffered, so a poll of the pipe tells whether a report is waiting (NextWithin).
    setvbuf(from_, nullptr, _IONBF, 0);
    to_ = down[1];
  }

  ~VexaChild() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (from_ != nullptr) fclose(from_);
    if (to_ >= 0) close(to_);
  }

  // The next line the child reported (empty at end of stream).
  std::string Next() {
    char buf[4096];
    if (fgets(buf, sizeof buf, from_) == nullptr) return {};
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  // The next line if one arrives within ms milliseconds; false when none did. Used only to show
  // that something has NOT happened yet, so the margin can be generous without slowing passes.
  bool NextWithin(int ms, std::string* line) {
    pollfd p{fileno(from_), POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    *line = Next();
    return true;
  }

  void Release() {
    const char c = 'g';
    if (write(to_, &c, 1) != 1) std::abort();
  }

  // Exit status of the child (0 when its body and unload ran through).
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  FILE* from_ = nullptr;
  int to_ = -1;
  bool waited_ = false;
};

// Runs body in a child and returns every line it reported; the child must exit 0.
inline std::string RunInChild(const TempFolder& folder,
                              const std::function<void(void*, const std::function<void(const std::string&)>&)>& body,
                              int* exitStatus) {
  VexaChild child(folder, [&](void* lib, const auto& report, const auto&) { body(lib, report); });
  std::string all, line;
  while (!(line = child.Next()).empty()) all += line + "\n";
  *exitStatus = child.Wait();
  return all;
}

}  // namespace vexatest

namespace vexatest {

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

// Joins numbers with blanks. The elements of a braced list are evaluated left to right, so
// Nums({Call(&w), w}) shows w as the call left it.
inline std::string Nums(std::initializer_list<long long> values) {
  std::string s;
  for (long long v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}
}  // namespace vexatest
