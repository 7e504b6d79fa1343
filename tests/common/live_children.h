// The processes that ChildProcess started and has not reaped, so that a test case that runs out
// of time (time_limit.h) can end them: a child left running would keep the test runner's output
// pipe open. An id stays registered until its process is reaped, so it cannot have been reused.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/types.h>
#endif

#include <mutex>
#include <set>

namespace testutil {

// The processes started by ChildProcess and not yet reaped: their ids cannot be reused meanwhile.
class LiveChildren {
 public:
  static void Add(long pid) {
    std::lock_guard<std::mutex> lock(Mutex());
    Pids().insert(pid);
  }
  static void Remove(long pid) {
    std::lock_guard<std::mutex> lock(Mutex());
    Pids().erase(pid);
  }
  static void KillAll() {
    std::lock_guard<std::mutex> lock(Mutex());
    for (const long pid : Pids()) {
#ifdef _WIN32
      if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        TerminateProcess(process, 128 + 9);
        CloseHandle(process);
      }
#else
      kill(static_cast<pid_t>(pid), SIGKILL);
#endif
    }
  }

 private:
  // Never destroyed: the time limit's thread may use them while the program exits.
  static std::mutex& Mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
  }
  static std::set<long>& Pids() {
    static auto* pids = new std::set<long>;
    return *pids;
  }
};

}  // namespace testutil
