// A time limit for each test case of a test program. A case that runs past it is ended with a
// line naming it and its limit; the children it started are killed first, since a child left
// running keeps the test runner's output pipe open and would hold the whole run. The limit is
// VEXA_TEST_TIME_LIMIT seconds (default kDefaultTestTimeLimitS, under the runner's own limit).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "tests/common/live_children.h"

namespace testutil {

inline constexpr int kDefaultTestTimeLimitS = 240;

// Arms a deadline when a case starts and disarms it when the case ends; a thread of its own
// ends the program when a deadline passes. Its state is never destroyed (GoogleTest deletes the
// listener at exit while the thread still waits on it).
class TimeLimit : public testing::EmptyTestEventListener {
 public:
  explicit TimeLimit(int seconds) : m_state(new State(seconds)) {
    std::thread([state = m_state] { Watch(state); }).detach();
  }

  void OnTestStart(const testing::TestInfo& test) override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->name = std::string(test.test_suite_name()) + "." + test.name();
    m_state->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_state->seconds);
    m_state->armed = true;
    m_state->changed.notify_all();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->armed = false;
    m_state->changed.notify_all();
  }

 private:
  struct State {
    explicit State(int s) : seconds(s) {}
    const int seconds;
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    std::chrono::steady_clock::time_point deadline{};
    bool armed = false;
  };

  static void Watch(State* state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
      if (!state->armed) {
        state->changed.wait(lock);
        continue;
      }
      if (std::chrono::steady_clock::now() < state->deadline) {
        state->changed.wait_until(lock, state->deadline);
        continue;
      }
      std::fprintf(stderr,
                   "\n[ TIME LIMIT ] %s ran longer than its limit of %d s (VEXA_TEST_TIME_LIMIT): the processes "
                   "it started are killed and the test program ends\n",
                   state->name.c_str(), state->seconds);
      std::fflush(nullptr);
      LiveChildren::KillAll();
      std::_Exit(1);
    }
  }

  State* const m_state;
};

// VEXA_TEST_TIME_LIMIT in seconds when it is a positive number, else the default.
inline int TestTimeLimitSeconds() {
  const char* text = std::getenv("VEXA_TEST_TIME_LIMIT");
  if (text == nullptr) return kDefaultTestTimeLimitS;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || seconds <= 0 || seconds > 86400) return kDefaultTestTimeLimitS;
  return static_cast<int>(seconds);
}

// Runs the cases of the program (GoogleTest initialised already), each within its time limit.
inline int RunAllTestsWithinTimeLimit() {
  // Owned by GoogleTest's listener list, which lives until the program ends.
  testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit(TestTimeLimitSeconds()));
  return RUN_ALL_TESTS();
}

}  // namespace testutil
