// Helpers for the link tests: configuration folders written from a few lines, and vexa-sim run
// as a real process with its output captured.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_util.h"

namespace simtest {

struct UnitLine {
  std::string section;  // "DIO_1"
  int board;
  int line;
  std::string ids;      // "3" or "3,4"
  std::string kind = "";  // Kind key; the section's kind name when empty
};

// Vexa.ini with the given board Kinds (all lines started with IDs up to 8) and units.
inline std::string VexaIni(const std::vector<std::string>& boards, const std::vector<UnitLine>& units) {
  std::string s = "[VEXA]\r\nBoard=" + std::to_string(boards.size()) + "\r\n";
  for (size_t b = 0; b < boards.size(); ++b)
    s += "[BOARD_" + std::to_string(b + 1) + "]\r\nKind=" + boards[b] + "\r\nLineMax=2\r\nStlMax_1=8\r\nStlMax_2=8\r\n";
  for (const UnitLine& u : units) {
    const std::string kind = u.kind.empty() ? u.section.substr(0, u.section.find('_')) : u.kind;
    s += "[" + u.section + "]\r\nKind=" + kind + "\r\nBoard=" + std::to_string(u.board) +
         "\r\nLine=" + std::to_string(u.line) + "\r\nId=" + u.ids + "\r\n";
  }
  return s;
}

// vexa-sim with the given arguments; stdout and stderr go to one pipe the test reads.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::string program = VEXA_SIM_PROGRAM;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{program.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    m_out = out[0];
  }
  ~SimProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out != -1) close(m_out);
  }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  pid_t Pid() const { return m_pid; }

  // Reads output until `text` appears (true) or the output ends or 20 s pass (false).
  bool WaitFor(const std::string& text) {
    while (m_output.find(text) == std::string::npos)
      if (!ReadSome(20000)) return false;
    return true;
  }
  // Everything the process wrote until it closed its output.
  const std::string& Output() {
    while (ReadSome(20000)) {
    }
    return m_output;
  }
  // Exit code, or 128 + signal.
  int Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  void Signal(int sig) {
    if (m_pid > 0) kill(m_pid, sig);
  }

 private:
  bool ReadSome(int timeoutMs) {
    if (m_out == -1) return false;
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(m_out, buf, sizeof buf);
    if (n <= 0) return false;
    m_output.append(buf, static_cast<size_t>(n));
    return true;
  }
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_output;
};

// Runs vexa-sim to its end: exit code, with everything it wrote in *output.
inline int RunSim(const std::vector<std::string>& args, std::string* output) {
  SimProcess p(args);
  *output = p.Output();
  return p.Wait();
}

}  // namespace simtest
