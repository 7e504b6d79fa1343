#include "smph_storm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "support/platform/clock.h"
#include "support/platform/named_mapping.h"
#include "support/platform/named_semaphore.h"
#include "tests/common/child_process.h"

namespace storm {

namespace {

constexpr uint64_t kLow32 = 0xFFFFFFFFu;

uint64_t RecordedSum(const Ledger& ledger) {
  uint64_t sum = 0;
  for (const auto& record : ledger.records) sum += record.load(std::memory_order_relaxed) >> 32;
  return sum;
}

// Records the update of a writer that was killed between its counter store and its record;
// true when there was one.
bool Repair(Ledger& ledger, uint64_t counter) {
  const uint64_t n = counter >> 8;
  const auto slot = static_cast<int>(counter & 0xFF);
  if (slot >= kMaxSlots) return false;
  const uint64_t record = ledger.records[slot].load(std::memory_order_relaxed);
  if ((record & kLow32) == (n & kLow32)) return false;
  ledger.records[slot].store((((record >> 32) + 1) << 32) | (n & kLow32), std::memory_order_relaxed);
  ledger.repairs.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void WorkerLoop(platform::NamedSemaphore& smph, Ledger& ledger, int slot) {
  const uint32_t wait = (slot % 2) != 0 ? 30 : platform::kInfinite;
  while (ledger.stop.load(std::memory_order_relaxed) == 0) {
    const uint32_t result = smph.Wait(wait);
    if (result == platform::kWaitTimeout) {
      ledger.timeouts.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    if (!platform::Taken(result)) {
      ledger.failures.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    ledger.occupant.store(static_cast<uint32_t>(slot + 1), std::memory_order_relaxed);
    const uint64_t counter = ledger.counter;
    // Only a writer killed holding the semaphore leaves an update unrecorded, and the take
    // after it must say so.
    if (Repair(ledger, counter) && result != platform::kWaitAbandoned)
      ledger.unannounced.fetch_add(1, std::memory_order_relaxed);
    const uint64_t n = counter >> 8;
    if (RecordedSum(ledger) != n) ledger.violations.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::yield();  // widen the window another holder would hit
    ledger.counter = ((n + 1) << 8) | static_cast<uint64_t>(slot);
    std::this_thread::yield();  // a kill here leaves the update for the next holder to record
    const uint64_t done = ledger.records[slot].load(std::memory_order_relaxed) >> 32;
    ledger.records[slot].store(((done + 1) << 32) | ((n + 1) & kLow32), std::memory_order_relaxed);
    const uint64_t killedAt = ledger.killedAtNs.load(std::memory_order_relaxed);
    if (killedAt != 0) {  // the first update after a kill ends its recovery
      ledger.recoveryNs.store(platform::MonotonicNs() - killedAt, std::memory_order_relaxed);
      ledger.killedAtNs.store(0, std::memory_order_release);
    }
    ledger.occupant.store(0, std::memory_order_relaxed);
    if (!smph.Release()) ledger.failures.fetch_add(1, std::memory_order_relaxed);
  }
}

using Clock = std::chrono::steady_clock;

uint64_t Us(Clock::duration d) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

using Worker = std::unique_ptr<testutil::ChildProcess>;

// A worker process, or none when it cannot be started.
Worker Spawn(const Options& options, int process) {
  const std::vector<std::string> args = {"smph-storm", options.smphName, options.ledgerName,
                                         std::to_string(process * options.threads), std::to_string(options.threads)};
  auto worker = std::make_unique<testutil::ChildProcess>(options.worker, args);
  if (!worker->Started()) worker.reset();
  return worker;
}

}  // namespace

int RunWorker(const char* smphName, const char* ledgerName, int firstSlot, int threads) {
  if (firstSlot < 0 || threads < 1 || firstSlot + threads > kMaxSlots) return 2;
  platform::NamedMapping map;
  platform::NamedSemaphore smph;
  if (!map.Open(ledgerName, sizeof(Ledger), nullptr) || map.Size() < sizeof(Ledger) || !smph.Open(smphName)) return 1;
  auto& ledger = *static_cast<Ledger*>(map.View());
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) workers.emplace_back(WorkerLoop, std::ref(smph), std::ref(ledger), firstSlot + i);
  for (auto& t : workers) t.join();
  return 0;
}

Result Run(const Options& options) {
  Result result;
  const int slots = options.processes * options.threads;
  if (options.processes < 2 || options.threads < 1 || slots > kMaxSlots) {
    result.error = "bad storm size";
    return result;
  }
  // The driver keeps both objects open, so the semaphore is never rebuilt fresh: every dead
  // taker must be recovered by a waiter.
  platform::NamedMapping map;
  platform::NamedSemaphore smph;
  bool created = false;
  if (!map.Open(options.ledgerName.c_str(), sizeof(Ledger), &created) || !created ||
      !smph.Open(options.smphName.c_str())) {
    result.error = "cannot open a fresh ledger and the semaphore";
    return result;
  }
  auto& ledger = *static_cast<Ledger*>(map.View());

  std::vector<Worker> workers(static_cast<size_t>(options.processes));
  for (int p = 0; p < options.processes; ++p) {
    workers[static_cast<size_t>(p)] = Spawn(options, p);
    if (!workers[static_cast<size_t>(p)]) result.error = "cannot start " + options.worker;
  }

  std::mt19937 random(options.seed);
  auto pause = [&] {
    return std::chrono::milliseconds(
        std::uniform_int_distribution<uint32_t>(options.killMinMs, options.killMaxMs)(random));
  };
  bool recovering = false;  // the last kill waits for its first update
  bool holderKilled = false;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::milliseconds(options.runMs);
  const Clock::time_point latestEnd = start + std::chrono::milliseconds(std::max(options.runMs, options.maxRunMs));
  Clock::time_point nextKill = start + pause();
  Clock::time_point lastProgress = start;
  uint64_t lastSum = RecordedSum(ledger);
  while (result.error.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Clock::time_point now = Clock::now();
    const uint64_t sum = RecordedSum(ledger);
    if (sum != lastSum) {
      lastSum = sum;
      lastProgress = now;
    }
    if (recovering && ledger.killedAtNs.load(std::memory_order_acquire) == 0) {
      const uint64_t us = ledger.recoveryNs.load(std::memory_order_relaxed) / 1000;
      result.recoveryUs.push_back(us);
      (holderKilled ? result.holderRecoveryUs : result.otherRecoveryUs).push_back(us);
      recovering = false;
    }
    const uint64_t stall = Us(now - lastProgress);
    if (stall > result.longestStallUs) result.longestStallUs = stall;
    if (stall > uint64_t{options.stallLimitMs} * 1000) {
      result.error =
          "no update for " + std::to_string(stall / 1000) + " ms after " + std::to_string(result.kills) + " kills";
      break;
    }
    for (Worker& worker : workers) {
      int code = 0;
      if (worker && worker->Exited(&code)) {
        result.error = "a worker ended on its own (exit code " + std::to_string(code) + ")";
        worker.reset();
      }
    }
    if (!result.error.empty() || now >= latestEnd) break;
    if (now >= end && result.holderKills >= options.holderKillsWanted) break;
    if (now < nextKill || recovering) continue;

    // Half of the kills go to the process of the thread inside, the others anywhere.
    const uint32_t inside = ledger.occupant.load(std::memory_order_relaxed);
    int victim = std::uniform_int_distribution<int>(0, options.processes - 1)(random);
    if (inside != 0 && (random() & 1) != 0) victim = static_cast<int>(inside - 1) / options.threads;
    Worker& worker = workers[static_cast<size_t>(victim)];
    worker->KillHard();
    worker->Wait();
    // Updates finished before the death do not end its recovery: the clock starts now.
    ledger.killedAtNs.store(platform::MonotonicNs(), std::memory_order_relaxed);
    // Nobody else can have entered yet if it died inside: the occupant still names its slot.
    const uint32_t after = ledger.occupant.load(std::memory_order_relaxed);
    const bool holder = after != 0 && static_cast<int>(after - 1) / options.threads == victim;
    ++result.kills;
    if (holder) ++result.holderKills;
    recovering = true;
    holderKilled = holder;
    worker = Spawn(options, victim);
    if (!worker) result.error = "cannot start " + options.worker;
    nextKill = Clock::now() + pause();
  }

  // Let the workers leave on their own: one that cannot is hung. After a failure they are
  // killed at once.
  ledger.stop.store(1, std::memory_order_relaxed);
  const Clock::time_point stopBy =
      Clock::now() + std::chrono::milliseconds(result.error.empty() ? options.stopLimitMs : 0);
  for (Worker& worker : workers) {
    int code = 0;
    while (worker) {
      if (worker->Exited(&code)) {
        if (code != 0 && result.error.empty()) result.error = "a worker failed (exit code " + std::to_string(code) + ")";
        worker.reset();
      } else if (Clock::now() >= stopBy) {
        if (result.error.empty())
          result.error = "workers still running " + std::to_string(options.stopLimitMs) + " ms after stop";
        worker->KillHard();
        worker->Wait();
        worker.reset();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }

  // Every worker is gone: complete a last killed writer's record, then counter and ledger
  // must agree.
  Repair(ledger, ledger.counter);
  result.updates = ledger.counter >> 8;
  result.repairs = ledger.repairs.load();
  result.timeouts = ledger.timeouts.load();
  const uint64_t recorded = RecordedSum(ledger);
  if (result.error.empty() && recorded != result.updates)
    result.error = "lost updates: counter " + std::to_string(result.updates) + ", recorded " + std::to_string(recorded);
  if (result.error.empty() && ledger.violations.load() != 0)
    result.error = std::to_string(ledger.violations.load()) + " entries found counter and records disagreeing";
  if (result.error.empty() && ledger.unannounced.load() != 0)
    result.error = std::to_string(ledger.unannounced.load()) + " takes over a killed writer did not say it died";
  if (result.error.empty() && ledger.failures.load() != 0)
    result.error = std::to_string(ledger.failures.load()) + " waits or releases failed";
  return result;
}

}  // namespace storm
