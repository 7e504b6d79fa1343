// Kill storm on one named semaphore: worker processes of several threads take it and do a
// deliberately non-atomic read-modify-write of a counter in a shared ledger, while a driver
// kills whole workers (holders and waiters alike: SIGKILL, TerminateProcess on Windows) at
// random and respawns them.
//
// Bookkeeping that survives a kill at any point: the counter word holds the update count n and
// the slot of its last writer; each slot records (updates done, low half of the n it wrote
// last) in one store. A writer killed between its counter store and its record store is
// recorded by the next holder, which finds the tagged slot behind the counter ("repair"). So
// at every entry, and at the end, the counter equals the sum of the records; two threads
// inside at once make them disagree (a lost update).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace storm {

constexpr int kMaxSlots = 64;

struct Ledger {
  uint64_t counter;                  // (n << 8) | slot of the last writer; plain on purpose
  std::atomic<uint32_t> stop;        // set by the driver: workers leave
  std::atomic<uint32_t> occupant;    // slot + 1 of the thread inside, 0 when none
  std::atomic<uint64_t> violations;  // entries that found counter and records disagreeing
  std::atomic<uint64_t> repairs;     // records completed for a writer killed mid-update
  std::atomic<uint64_t> unannounced; // repairs needed after a take that did not say the taker died
  std::atomic<uint64_t> failures;    // Wait failed or Release refused
  std::atomic<uint64_t> timeouts;    // timed waits that timed out (and were retried)
  std::atomic<uint64_t> killedAtNs;  // set by the driver at a kill (MonotonicNs), 0 once recovered
  std::atomic<uint64_t> recoveryNs;  // kill to the end of the first update after it
  std::atomic<uint64_t> records[kMaxSlots];
};

// The worker side: `threads` threads on slots first..first+threads-1 loop until the stop
// flag is set. Threads of odd slots use 30 ms timed waits, the others wait without limit.
// Returns the process exit code.
int RunWorker(const char* smphName, const char* ledgerName, int firstSlot, int threads);

struct Options {
  std::string worker;  // program run as: <worker> smph-storm <smph> <ledger> <first> <threads>
  std::string smphName = "Storm(1)Smph";
  std::string ledgerName = "Storm(1)Ledger";
  int processes = 4;
  int threads = 4;
  uint32_t runMs = 8000;
  // Past runMs the storm goes on, up to maxRunMs in all, until it has killed a process while it
  // was inside at least holderKillsWanted times (a slow system kills rarely).
  uint32_t maxRunMs = 30000;
  uint32_t holderKillsWanted = 1;
  uint32_t killMinMs = 50;  // a kill every killMinMs..killMaxMs, once the last one recovered
  uint32_t killMaxMs = 250;
  uint32_t stallLimitMs = 5000;  // longest time without any update that still counts as live
  uint32_t stopLimitMs = 10000;  // time the workers get to leave after the stop flag
  uint32_t seed = 1;
};

struct Result {
  std::string error;  // empty when every check held
  uint64_t kills = 0;
  uint64_t holderKills = 0;  // victims that died inside the critical section
  uint64_t updates = 0;      // final counter, equal to the ledger's sum when error is empty
  uint64_t repairs = 0;
  uint64_t timeouts = 0;
  uint64_t longestStallUs = 0;
  std::vector<uint64_t> recoveryUs;        // per kill: time until the end of the next update
  std::vector<uint64_t> holderRecoveryUs;  // the same for kills inside the critical section
  std::vector<uint64_t> otherRecoveryUs;   // and for the others
};

// Runs the storm in the current VEXA_RUNTIME_DIR. Needs processes * threads <= kMaxSlots.
Result Run(const Options& options);

}  // namespace storm
