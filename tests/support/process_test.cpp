// Identity and liveness of processes: a pid with its start time, a zombie counted as gone, a
// forked child's own identity, and a command name that looks like the end of its field.
#include "support/platform/process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A forked child that waits until its pipe closes, then exits; optionally renamed first.
class Sleeper {
 public:
  explicit Sleeper(const char* name = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[1]);
      if (name != nullptr) prctl(PR_SET_NAME, name);
      char c;
      (void)!read(fds[0], &c, 1);
      _exit(0);
    }
    close(fds[0]);
    m_pipe = fds[1];
  }
  ~Sleeper() {
    End();
    Reap();
  }
  pid_t Pid() const { return m_pid; }
  void End() {
    if (m_pipe != -1) close(m_pipe);
    m_pipe = -1;
  }
  // Waits until the ended child is a zombie (not reaped).
  void WaitZombie() {
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT), 0);
  }
  void Reap() {
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_pipe = -1;
};

TEST(ProcessTest, OwnIdentityIsAliveAndAnotherStartTimeIsNot) {
  platform::ProcessIdentity self;
  ASSERT_TRUE(platform::SelfIdentity(&self));
  EXPECT_EQ(self.pid, getpid());
  uint64_t start = 0;
  ASSERT_TRUE(platform::ProcessStartTime(self.pid, &start));
  EXPECT_EQ(start, self.startTime);
  EXPECT_TRUE(platform::IsProcessAlive(self.pid, self.startTime));
  // The same pid with another start time is a later process that got the pid: the recorded one
  // is gone.
  EXPECT_FALSE(platform::IsProcessAlive(self.pid, self.startTime + 1));
  EXPECT_FALSE(platform::IsProcessAlive(0, 0));
  EXPECT_FALSE(platform::IsProcessAlive(-5, 0));
}

TEST(ProcessTest, AnEndedChildIsGoneAsAZombieAndAfterItIsReaped) {
  Sleeper child;
  uint64_t start = 0;
  ASSERT_TRUE(platform::ProcessStartTime(child.Pid(), &start));
  EXPECT_TRUE(platform::IsProcessAlive(child.Pid(), start));
  const pid_t pid = child.Pid();
  child.End();
  child.WaitZombie();
  EXPECT_FALSE(platform::IsProcessAlive(pid, start));
  EXPECT_FALSE(platform::ProcessStartTime(pid, &start));
  child.Reap();
  EXPECT_FALSE(platform::IsProcessAlive(pid, start));
}

TEST(ProcessTest, ACommandNameWithParenthesesAndBlanksDoesNotShiftTheFields) {
  Sleeper renamed("a) b c) 1 2 3");
  Sleeper plain;
  uint64_t renamedStart = 0, plainStart = 0;
  // Wait until the rename is visible, then read the start time through the odd name.
  for (int i = 0; i < 200; ++i) {
    char path[64], name[64] = {};
    std::snprintf(path, sizeof path, "/proc/%d/comm", static_cast<int>(renamed.Pid()));
    if (FILE* f = std::fopen(path, "r")) {
      const bool got = std::fgets(name, sizeof name, f) != nullptr;
      std::fclose(f);
      if (got && std::string(name).rfind("a) b", 0) == 0) break;
    }
    usleep(10000);
  }
  ASSERT_TRUE(platform::ProcessStartTime(renamed.Pid(), &renamedStart));
  ASSERT_TRUE(platform::ProcessStartTime(plain.Pid(), &plainStart));
  // Both children started within moments of each other, after this process.
  platform::ProcessIdentity self;
  ASSERT_TRUE(platform::SelfIdentity(&self));
  EXPECT_GE(renamedStart, self.startTime);
  EXPECT_LE(renamedStart, plainStart);
  EXPECT_TRUE(platform::IsProcessAlive(renamed.Pid(), renamedStart));
}

TEST(ProcessTest, AForkedChildHasItsOwnIdentity) {
  platform::ProcessIdentity parent;
  ASSERT_TRUE(platform::SelfIdentity(&parent));  // kept by the parent before the fork
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(up[0]);
    close(down[1]);
    platform::ProcessIdentity child;
    const bool ok = platform::SelfIdentity(&child);
    (void)!write(up[1], &ok, sizeof ok);
    (void)!write(up[1], &child, sizeof child);
    char c;
    (void)!read(down[0], &c, 1);  // stays running until the parent has looked
    _exit(0);
  }
  close(up[1]);
  close(down[0]);
  bool ok = false;
  platform::ProcessIdentity child;
  ASSERT_EQ(read(up[0], &ok, sizeof ok), static_cast<ssize_t>(sizeof ok));
  ASSERT_EQ(read(up[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  uint64_t start = 0;
  const bool running = platform::ProcessStartTime(pid, &start);
  close(down[1]);
  close(up[0]);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(running);
  EXPECT_EQ(child.pid, pid);
  EXPECT_EQ(child.startTime, start);
  EXPECT_GE(child.startTime, parent.startTime);
}

}  // namespace
