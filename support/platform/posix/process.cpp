#include "support/platform/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/platform/detail/process.h"

namespace platform {

namespace {

// This process's identity, kept until a fork gives the process another pid. The start time is
// stored before the pid (release), so whoever sees its own pid here sees the start time beside it.
std::atomic<int32_t> g_selfPid{0};
std::atomic<uint64_t> g_selfStart{0};

}  // namespace

// Reads the state and start time of `pid` from /proc/<pid>/stat. The command name (field 2,
// in parentheses) may hold blanks and parentheses, so the fields are counted from the last ')'.
detail::ProcessState detail::ReadProcess(int32_t pid, uint64_t* startTime) {
  if (pid <= 0) return ProcessState::kGone;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) return errno == ENOENT || errno == ESRCH ? ProcessState::kGone : ProcessState::kUnknown;
  char text[1024];
  size_t length = 0;
  for (;;) {
    const ssize_t n = read(fd, text + length, sizeof text - 1 - length);
    if (n > 0) {
      length += static_cast<size_t>(n);
      if (length < sizeof text - 1) continue;
    } else if (n == -1 && errno == EINTR) {
      continue;
    } else if (n == -1) {
      const int error = errno;
      close(fd);
      return error == ESRCH ? ProcessState::kGone : ProcessState::kUnknown;  // ended between open and read
    }
    break;
  }
  close(fd);
  text[length] = '\0';
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return ProcessState::kUnknown;
  // After ") ": field 3 is the state; the start time is field 22.
  ++p;
  while (*p == ' ') ++p;
  const char state = *p;
  if (state == 'Z' || state == 'X' || state == 'x') return ProcessState::kGone;
  for (int field = 3; field < 22; ++field) {
    p = std::strchr(p, ' ');
    if (p == nullptr) return ProcessState::kUnknown;
    ++p;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(p, &end, 10);
  if (end == p || errno != 0 || (*end != ' ' && *end != '\n' && *end != '\0')) return ProcessState::kUnknown;
  *startTime = value;
  return ProcessState::kRunning;
}

bool SelfIdentity(ProcessIdentity* self) {
  const int32_t pid = static_cast<int32_t>(getpid());
  if (g_selfPid.load(std::memory_order_acquire) != pid) {
    uint64_t start = 0;
    if (!ProcessStartTime(pid, &start)) return false;
    g_selfStart.store(start, std::memory_order_relaxed);
    g_selfPid.store(pid, std::memory_order_release);
  }
  self->pid = pid;
  self->startTime = g_selfStart.load(std::memory_order_relaxed);
  return true;
}

bool ProcessEnding() { return false; }

}  // namespace platform
