// Runs code against libVexa in a child process: the child changes into a working folder, uses
// its own VEXA_RUNTIME_DIR, loads libVexa from the build tree (so its load sequence runs there),
// and reports back over a pipe. Tests never load libVexa into the test process itself.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "include/vexa.h"
#include "tests/vexa/vexa_test_util.h"

namespace vexatest {

// Resolves an export of the loaded library by its name, typed as declared in vexa.h.
#define VX(handle, name) reinterpret_cast<decltype(&::name)>(dlsym((handle), #name))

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

  pid_t Pid() const { return pid_; }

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
// Joins numbers with blanks. The elements of a braced list are evaluated left to right, so
// Nums({Call(&w), w}) shows w as the call left it.
inline std::string Nums(std::initializer_list<long long> values) {
  std::string s;
  for (long long v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}
}  // namespace vexatest
