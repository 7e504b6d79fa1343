// VX_ENC_PutCmd against vexa-sim, a real simulator process, at a 1, 2 and 5 ms link cycle: the
// round trip of one command (parameter and code written, the unit's echo polled every
// millisecond, status and 32-bit data read), reported as the median and the 99th percentile in
// link cycles. The baseline, in the same run and at the same cycle, is the link cycle as the
// application sees it: the time between two changes of a counter word that the unit moves every
// cycle, read through libVexa (VX_InData). Commands alternate between two codes (read counter,
// read rate), since the unit takes a command only when its code changes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/cycled_link.h"
#include "include/vexa.h"

namespace {

using Clock = std::chrono::steady_clock;
using PutCmdFn = decltype(&VX_ENC_PutCmd);
using OpenFn = decltype(&VX_ENC_Open);

// Channel 1 on IDs 1..3 takes the commands; channel 2 on IDs 4..6 counts 1 per cycle and shows
// its counter, whose low word (ID 6) the baseline watches.
constexpr int kCounterLowId = 6;

class Setup : public benchlink::CycledLink {
 public:
  Setup()
      : CycledLink("enc",
                   "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=63\r\nTimeOutTimes_1=5\r\n"
                   "[ENC_1]\r\nKind=ENCA\r\nBoard=1\r\nLine=1\r\nId=1,2,3,4,5,6\r\n",
                   "[ENC_1]\nRate2=1\n") {}

  PutCmdFn putCmd = nullptr;

 private:
  bool OpenUnit(benchlink::SimFolder& folder) override {
    putCmd = folder.Export<PutCmdFn>("VX_ENC_PutCmd");
    const auto open = folder.Export<OpenFn>("VX_ENC_Open");
    return putCmd != nullptr && open != nullptr && open(1) == VX_OK;
  }
  // Channel 2 answers, and shows its moving counter.
  bool Answers() override {
    uint16_t status = 0;
    int data = 0;
    return putCmd(1, 2, 0x01, 0, &status, &data) == VX_OK;
  }
};

Setup& Get() {
  static Setup setup;
  return setup;
}

void BM_ENC_PutCmd_RoundTrip(benchmark::State& state) {
  const int cycleMs = static_cast<int>(state.range(0));
  Setup& s = Get();
  if (!s.Ready(cycleMs)) return state.SkipWithError("vexa-sim or libVexa not ready");
  std::vector<double> ns;
  uint16_t status = 0;
  int data = 0;
  int code = 0x01;
  for (auto _ : state) {
    code = code == 0x01 ? 0x05 : 0x01;
    const auto start = Clock::now();
    const uint32_t r = s.putCmd(1, 1, code, 0, &status, &data);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    if (r != VX_OK) return state.SkipWithError("the unit did not answer");
  }
  benchlink::ReportCycles(state, ns, cycleMs);
}

void BM_Baseline_LinkCycleSeen(benchmark::State& state) { benchlink::MeasureLinkCycleSeen(state, Get(), kCounterLowId); }

void Cycles(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

// Grouped by cycle time, so the simulator is started once per cycle time.
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(1)->Iterations(1000)->Apply(Cycles);
BENCHMARK(BM_ENC_PutCmd_RoundTrip)->Arg(1)->Iterations(1000)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_ENC_PutCmd_RoundTrip)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(5)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_ENC_PutCmd_RoundTrip)->Arg(5)->Iterations(200)->Apply(Cycles);

}  // namespace

BENCHMARK_MAIN();
