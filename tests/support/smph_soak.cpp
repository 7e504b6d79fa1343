// The kill storm of the test suite for minutes: smph_soak [seconds] (default 300). Prints the
// kills survived, recovery times and updates checked; exit status 1 when any check failed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "smph_storm.h"
#include "support/platform/named_semaphore.h"
#include "tests/common/temp_dir.h"

namespace {

// Takes the times by value so sorting leaves the caller's vector as it was. The median is the
// element at size/2 (of 4 sorted values, the third). The 99% mark is the one at size*99/100, which
// stays below size: 100 values give index 99 and 10 give index 9, the maximum in both cases.
void PrintTimes(const char* what, std::vector<uint64_t> us) {
  if (us.empty()) {
    std::printf("%-30s none\n", what);
    return;
  }
  std::sort(us.begin(), us.end());
  std::printf("%-30s %zu, median %.1f ms, 99%% %.1f ms, max %.1f ms\n", what, us.size(), us[us.size() / 2] / 1000.0,
              us[us.size() * 99 / 100] / 1000.0, us.back() / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument parses as 0 and is turned away by the range check below. Any text after
  // the digits is ignored.
  const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 300;
  // A limit of one week keeps seconds*1000 (604,800,000) within the uint32_t of runMs.
  if (seconds < 1 || seconds > 7 * 24 * 3600) {
    std::fprintf(stderr, "usage: smph_soak [seconds]\n");
    return 2;
  }
  char pattern[] = "/tmp/vexa-soak-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  // Run opens its named objects in this directory and fails unless the ledger is freshly created,
  // so each soak gets a private directory under the temporary root.
  setenv("VEXA_RUNTIME_DIR", (root + "/rt").c_str(), 1);

  storm::Options options;
  options.worker = SUPPORT_TEST_HELPER;
  options.runMs = static_cast<uint32_t>(seconds * 1000);
  options.killMinMs = 50;
  options.killMaxMs = 400;
  options.stallLimitMs = 100 * platform::kHolderCheckMs;
  options.seed = static_cast<uint32_t>(getpid());
  std::printf("soak: %d processes x %d threads, a kill %u..%u ms after the last for %ld s (seed %u)\n",
              options.processes, options.threads, options.killMinMs, options.killMaxMs, seconds, options.seed);
  std::fflush(stdout);
  const storm::Result result = storm::Run(options);

  std::printf("%-30s %llu (%llu inside the critical section)\n", "kills survived",
              static_cast<unsigned long long>(result.kills), static_cast<unsigned long long>(result.holderKills));
  PrintTimes("recovery after any kill", result.recoveryUs);
  PrintTimes("recovery after inside kill", result.holderRecoveryUs);
  PrintTimes("recovery after other kill", result.otherRecoveryUs);
  std::printf("%-30s %.1f ms (limit %u ms)\n", "longest time without update", result.longestStallUs / 1000.0,
              options.stallLimitMs);
  std::printf("%-30s %llu (counter equals the ledger)\n", "updates checked",
              static_cast<unsigned long long>(result.updates));
  std::printf("%-30s %llu\n", "records completed for killed", static_cast<unsigned long long>(result.repairs));
  std::printf("%-30s %llu\n", "timed-out waits retried", static_cast<unsigned long long>(result.timeouts));
  // The tree is removed before the verdict, so a failed run leaves no folder behind either.
  testutil::RemoveTree(root);
  if (!result.error.empty()) {
    std::printf("FAILED: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("passed\n");
  return 0;
}
