// Child processes for tests: a program started with pipes to its stdin and from its output,
// read line by line or until a text appears (each wait bounded), waited for, signalled or
// killed; and a piece of code run in a forked child with a time limit. A child still running
// when its object goes is killed and reaped.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace testutil {

// How long one wait for output may take before it gives up.
inline constexpr int kOutputWaitMs = 20000;

// The exit code of a wait status, or 128 + the signal that ended the process.
inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

class ChildProcess {
 public:
  // Starts program with args. stdin is a pipe the test writes (Send, CloseStdin); stdout, and
  // stderr too when mergeStderr is set, go to a pipe the test reads. Other descriptors are
  // inherited as they are.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, bool mergeStderr = false) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (mergeStderr) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> copy = args;
    std::string path = program;
    std::vector<char*> argv{path.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  // Takes over a process started otherwise (a fork that became another user, say) whose output
  // comes from outFd; it has no stdin pipe. pid -1: none was started.
  ChildProcess(pid_t pid, int outFd) : m_pid(pid), m_out(outFd) {}
  ~ChildProcess() {
    CloseStdin();
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out != -1) close(m_out);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // The next line of output not yet returned (without the newline); "" at end of output or when
  // none came within the wait.
  std::string ReadLine() {
    for (;;) {
      const size_t nl = m_output.find('\n', m_lineStart);
      if (nl != std::string::npos) {
        std::string line = m_output.substr(m_lineStart, nl - m_lineStart);
        m_lineStart = nl + 1;
        return line;
      }
      if (!ReadSome()) return m_output.substr(m_lineStart);
    }
  }
  // Reads output until `text` appears in it (true), or the output ends or a wait runs out.
  bool WaitFor(const std::string& text) {
    while (m_output.find(text) == std::string::npos)
      if (!ReadSome()) return false;
    return true;
  }
  // Everything the process wrote until it closed its output (or a wait ran out).
  const std::string& Output() {
    while (ReadSome()) {
    }
    return m_output;
  }

  // The output read so far, without waiting for more.
  const std::string& OutputSoFar() const { return m_output; }

  void Send(const std::string& text) { (void)!write(m_in, text.data(), text.size()); }
  void CloseStdin() {
    if (m_in != -1) close(m_in);
    m_in = -1;
  }
  // Exit code, or 128 + signal; -1 when it was not started or already waited for.
  int Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return ExitCodeOf(status);
  }
  // Closes stdin, then waits.
  int Finish() {
    CloseStdin();
    return Wait();
  }
  void Signal(int sig) {
    if (m_pid > 0) kill(m_pid, sig);
  }
  void KillHard() { Signal(SIGKILL); }

 private:
  bool ReadSome() {
    if (m_out == -1) return false;
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, kOutputWaitMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(m_out, buf, sizeof buf);
    if (n <= 0) return false;
    m_output.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_output;
  size_t m_lineStart = 0;
};

#ifdef SUPPORT_TEST_HELPER
// The suite's helper program (SUPPORT_TEST_HELPER, set by its CMakeLists) with a sub-command and
// its arguments; it says when it is ready on stdout.
class Child : public ChildProcess {
 public:
  explicit Child(const std::vector<std::string>& args) : ChildProcess(SUPPORT_TEST_HELPER, args) {}
};
#endif

// Runs body in a forked child and gives its exit code, or -1 when it has not ended within
// 20 s (it is then killed): a call that blocks fails the test instead of hanging it. Buffered
// output is flushed before the fork and before the child ends, so each line appears once.
inline int ExitCodeWithin20s(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  if (pid < 0) return -2;
  for (int i = 0; i < 2000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace testutil
