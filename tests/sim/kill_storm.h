// A kill storm on applications of one unit: beside a survivor that checks every value it gets,
// victim applications are killed (SIGKILL) at random moments and started again at once, so
// that some die inside the unit's locks and handshakes. The victims are request applications
// (request_app.h); `spawn` starts one and sends it the requests that put it to work.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace simtest {

struct KillStormOptions {
  int victims = 2;
  int minMs = 20;   // pause between two kills, drawn from minMs..maxMs
  int maxMs = 400;
  int seconds = 8;  // how long the storm lasts
  uint32_t seed = 1;
};

// Runs the storm; returns the number of kills. The victims left at its end are killed too.
template <class Victim>
int RunKillStorm(const KillStormOptions& options, const std::function<std::unique_ptr<Victim>()>& spawn) {
  std::mt19937 gen(options.seed);
  std::vector<std::unique_ptr<Victim>> victims;
  for (int i = 0; i < options.victims; ++i) victims.push_back(spawn());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
  int kills = 0;
  while (std::chrono::steady_clock::now() < end) {
    const int pause = options.minMs + static_cast<int>(gen() % static_cast<uint32_t>(options.maxMs - options.minMs + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    std::unique_ptr<Victim>& victim = victims[gen() % victims.size()];
    victim->Kill();
    victim = spawn();
    ++kills;
  }
  for (auto& victim : victims) victim->Kill();
  return kills;
}

}  // namespace simtest
