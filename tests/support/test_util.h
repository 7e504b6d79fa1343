// Shared test fixtures: a private working folder and runtime dir per test, and helper
// processes with a readiness pipe.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Passed to posix_spawn so the helper inherits the current environment, including the
// VEXA_RUNTIME_DIR set in SetUp.
extern char** environ;

namespace testutil {

// Each test gets <tmp>/work as current directory and <tmp>/rt as VEXA_RUNTIME_DIR.
class TempDirTest : public ::testing::Test {
 protected:
  // The working directory is saved before chdir. If an ASSERT stops SetUp earlier, m_oldCwd stays
  // empty and TearDown does not change directory. The rt folder is only named here, not created.
  void SetUp() override {
    char pattern[] = "/tmp/vexa-support-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_work = m_root + "/work";
    m_runtime = m_root + "/rt";
    ASSERT_EQ(mkdir(m_work.c_str(), 0700), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    m_oldCwd = cwd;
    ASSERT_EQ(chdir(m_work.c_str()), 0);
    setenv("VEXA_RUNTIME_DIR", m_runtime.c_str(), 1);
  }
  void TearDown() override {
    if (!m_oldCwd.empty()) (void)chdir(m_oldCwd.c_str());
    unsetenv("VEXA_RUNTIME_DIR");
    // Keep the folder of a failed test for inspection.
    if (!HasFailure() && !m_root.empty()) (void)std::system(("rm -rf '" + m_root + "'").c_str());
  }
  std::string Work(const std::string& name) const { return m_work + "/" + name; }

  std::string m_root, m_work, m_runtime, m_oldCwd;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// A helper process: stdin and stdout are pipes; it says when it is ready on stdout.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // All four pipe ends are close-on-exec. The duplicates on 0 and 1 are not, so the helper keeps
    // only its stdin and stdout.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    std::string helper = SUPPORT_TEST_HELPER;
    argv.push_back(helper.data());
    // posix_spawn needs a non-const char* argv, so the arguments are copied and the helper path
    // becomes argv[0].
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, helper.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the child's ends here lets the helper see end of file when m_in is closed, and lets
    // ReadLine see it when the helper exits.
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  // Closes stdin first, then sends SIGKILL and calls waitpid to reap the child. After Wait has
  // run, m_pid is -1 and nothing is signalled.
  ~Child() {
    CloseStdin();
    if (m_out != -1) close(m_out);
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // One line from the child (without the newline); "" on end of file or after 20 s.
  std::string ReadLine() {
    std::string line;
    for (;;) {
      const size_t nl = m_buffer.find('\n');
      if (nl != std::string::npos) {
        line = m_buffer.substr(0, nl);
        m_buffer.erase(0, nl + 1);
        return line;
      }
      pollfd p{m_out, POLLIN, 0};
      // The 20 s limit applies to each poll. On timeout or end of file, any partial line stays in
      // m_buffer and "" is returned.
      if (poll(&p, 1, 20000) <= 0) return line;
      char buf[512];
      const ssize_t n = read(m_out, buf, sizeof buf);
      if (n <= 0) return line;
      m_buffer.append(buf, static_cast<size_t>(n));
    }
  }
  // The count of bytes written is dropped, and the (void)! form silences the unused-result
  // warning.
  void Send(const std::string& text) { (void)!write(m_in, text.data(), text.size()); }
  void CloseStdin() {
    if (m_in != -1) close(m_in);
    m_in = -1;
  }
  // Exit code, or 128 + signal.
  int Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A child killed by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  int Finish() {
    CloseStdin();
    return Wait();
  }
  // Does not reap the process: Wait, Finish or the destructor collects it.
  void KillHard() {
    if (m_pid > 0) kill(m_pid, SIGKILL);
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_buffer;
};

}  // namespace testutil
