// A second local user for tests that need another user's files or processes: made with useradd
// and removed with userdel, so only a test running as root can have one (others skip). Code runs
// as the user in a forked child that drops to its ids before doing anything else.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace testutil {

// Runs a program (searched in PATH, sbin included) with its output dropped; its exit code or -1.
inline int RunQuiet(std::vector<std::string> args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string program = "/usr/sbin/" + args[0];
  pid_t pid = -1;
  const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0 ||
                       posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LocalUser {
 public:
  // A user named after this process and tag, so that test programs running side by side never
  // share one. useradd and userdel fail while another of them holds the account files (exit code
  // 1 or 10): they are tried again for up to 30 s.
  explicit LocalUser(char tag) : m_name("vxt" + std::to_string(getpid()) + tag) {
    if (geteuid() != 0) {
      m_problem = "needs root to add a local user with useradd";
      return;
    }
    int rc = -1;
    for (int attempt = 0; attempt < 150; ++attempt) {
      rc = RunQuiet({"useradd", "-M", "-N", "-s", "/usr/sbin/nologin", m_name});
      if (rc == 9) {  // left behind by a killed run of a process with the same id
        RunQuiet({"userdel", m_name});
        rc = 10;
      }
      if (rc != 1 && rc != 10) break;
      Pause();
    }
    if (rc != 0) {
      m_problem = rc == -1 ? "useradd is not available" : "useradd " + m_name + " failed with " + std::to_string(rc);
      return;
    }
    const passwd* pw = getpwnam(m_name.c_str());
    if (pw == nullptr) {
      m_problem = "user " + m_name + " not found after useradd";
      return;
    }
    m_uid = pw->pw_uid;
    m_gid = pw->pw_gid;
    m_made = true;
  }
  ~LocalUser() {
    if (!m_made) return;
    for (int attempt = 0; attempt < 150; ++attempt) {
      const int rc = RunQuiet({"userdel", m_name});
      if (rc != 1 && rc != 10) break;
      Pause();
    }
  }
  LocalUser(const LocalUser&) = delete;
  LocalUser& operator=(const LocalUser&) = delete;

  bool Made() const { return m_made; }
  // Why the user could not be made (the reason a test skips).
  const std::string& Problem() const { return m_problem; }
  uid_t Uid() const { return m_uid; }
  gid_t Gid() const { return m_gid; }

  // Forks a child that becomes this user (no supplementary groups, then group, then user id)
  // and runs body, which must end the child (_exit or exec). Exit code 120 when the ids could
  // not be dropped. The child's pid, or -1.
  pid_t Start(const std::function<void()>& body) const {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (setgroups(0, nullptr) != 0 || setresgid(m_gid, m_gid, m_gid) != 0 || setresuid(m_uid, m_uid, m_uid) != 0)
      _exit(120);
    body();
    _exit(121);
  }
  // Runs body as this user in a child and returns the child's exit code (body's result), or
  // 128 + signal.
  int Run(const std::function<int()>& body) const {
    const pid_t pid = Start([&] { _exit(body()); });
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Runs body as this user in a child and returns the text body returned, or a line saying how
  // the child failed.
  std::string Report(const std::function<std::string()>& body) const {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = Start([&] {
      close(fds[0]);
      const std::string text = body();
      _exit(write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 122);
    });
    close(fds[1]);
    std::string text;
    char buf[1024];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return "no child";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "\nchild failed with status " + std::to_string(status);
    return text;
  }

 private:
  static void Pause() {
    const timespec pause{0, 200 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }

  std::string m_name;
  std::string m_problem;
  uid_t m_uid = 0;
  gid_t m_gid = 0;
  bool m_made = false;
};

}  // namespace testutil
