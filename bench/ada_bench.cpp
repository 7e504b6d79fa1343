// VX_ADA_GetVersion against vexa-sim, a real simulator process, at a 1, 2 and 5 ms link cycle:
// the round trip of one analog command (data word kept, command written, the reply polled every
// millisecond, data word restored, the return to data mode polled), reported as the median and
// the 99th percentile in link cycles. The unit needs two cycles for it: the one that sees the
// command answers it, the one that sees the restored data word returns to data mode; each wait
// polls every millisecond, which adds up to a millisecond after each. The baseline, in the same run and at the same
// cycle, is the link cycle as the application sees it: the time between two changes of a counter word that an encoder
// unit on the same line moves every cycle, read through libVexa (VX_InData).
//
// The compact analog unit (ADAC_1, on line 2 with the default time-out of 200 ms) at the same
// cycles: VX_ADAC_InValue of input 1, which reads 0, right after VX_ADAC_OutValue to output 1,
// and that write right after such a read. The unit's answer to either is the word the input word
// already shows (the acknowledgement of output 1 and the echo of input 1 reading 0 are both 0),
// so the call has the unit answer a select of another input first: two exchanges, where a read of
// input 2 after the same write (the reference) needs one.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/cycled_link.h"
#include "include/vexa.h"

namespace {

using Clock = std::chrono::steady_clock;
using VersionFn = decltype(&VX_ADA_GetVersion);
using OpenFn = decltype(&VX_ADA_Open);
using AdacInFn = decltype(&VX_ADAC_InValue);
using AdacOutFn = decltype(&VX_ADAC_OutValue);

// ADA_1 on IDs 1 and 2 takes the commands; the encoder channel on IDs 3..5 counts 1 per cycle,
// and the baseline watches its counter's low word (ID 5).
constexpr int kCounterLowId = 5;

class Setup : public benchlink::CycledLink {
 public:
  Setup()
      : CycledLink("ada",
                   "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=63\r\nTimeOutTimes_1=5\r\n"
                   "StlMax_2=8\r\n"
                   "[ADA_1]\r\nBoard=1\r\nLine=1\r\nId=1,2\r\n"
                   "[ADAC_1]\r\nBoard=1\r\nLine=2\r\nId=1\r\n"
                   "[ENC_1]\r\nKind=ENCA\r\nBoard=1\r\nLine=1\r\nId=3,4,5\r\n",
                   "[ADA_1]\nVersion=0x0123\n[ADAC_1]\nInput1=0\nInput2=0x222\n[ENC_1]\nRate=1\n") {}

  VersionFn getVersion = nullptr;
  AdacInFn adacIn = nullptr;
  AdacOutFn adacOut = nullptr;

 private:
  // ADA_1 and ADAC_1.
  bool OpenUnit(benchlink::SimFolder& folder) override {
    getVersion = folder.Export<VersionFn>("VX_ADA_GetVersion");
    adacIn = folder.Export<AdacInFn>("VX_ADAC_InValue");
    adacOut = folder.Export<AdacOutFn>("VX_ADAC_OutValue");
    const auto open = folder.Export<OpenFn>("VX_ADA_Open");
    const auto adacOpen = folder.Export<OpenFn>("VX_ADAC_Open");
    return getVersion != nullptr && adacIn != nullptr && adacOut != nullptr && open != nullptr && adacOpen != nullptr &&
           open(1) == VX_OK && adacOpen(1) == VX_OK;
  }
  bool Answers() override {
    int version = 0;
    return getVersion(1, &version) == VX_OK;
  }
};

Setup& Get() {
  static Setup setup;
  return setup;
}

void BM_ADA_GetVersion_RoundTrip(benchmark::State& state) {
  const int cycleMs = static_cast<int>(state.range(0));
  Setup& s = Get();
  if (!s.Ready(cycleMs)) return state.SkipWithError("vexa-sim or libVexa not ready");
  std::vector<double> ns;
  int version = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const uint32_t r = s.getVersion(1, &version);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    if (r != VX_OK || version != 0xE123) return state.SkipWithError("the unit did not answer");
  }
  benchlink::ReportCycles(state, ns, cycleMs);
}

void BM_Baseline_LinkCycleSeen(benchmark::State& state) { benchlink::MeasureLinkCycleSeen(state, Get(), kCounterLowId); }

// One ADAC call timed per iteration, after an untimed one that puts its word on the link: the
// read of input ch after a write to output 1 (readAfterWrite), else that write after a read of
// input 1.
void AdacAfter(benchmark::State& state, bool readAfterWrite, int ch) {
  const int cycleMs = static_cast<int>(state.range(0));
  Setup& s = Get();
  if (!s.Ready(cycleMs)) return state.SkipWithError("vexa-sim or libVexa not ready");
  std::vector<double> ns;
  int value = -1, n = 0;
  for (auto _ : state) {
    const int out = 0x101 + (++n % 0xFF);  // never a multiple of 0x100, so never a select word
    const uint32_t first = readAfterWrite ? s.adacOut(1, 1, out) : s.adacIn(1, 1, &value);
    const auto start = Clock::now();
    const uint32_t r = readAfterWrite ? s.adacIn(1, ch, &value) : s.adacOut(1, 1, out);
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    if (first != VX_OK || r != VX_OK) return state.SkipWithError("the unit did not answer");
    if (value != (readAfterWrite && ch == 2 ? 0x222 : 0)) return state.SkipWithError("a wrong input value");
  }
  benchlink::ReportCycles(state, ns, cycleMs);
}

// VX_ADAC_InValue of input 1 (reads 0) right after a write to output 1 (acknowledged by 0).
void BM_ADAC_InValueAfterOutValue(benchmark::State& state) { AdacAfter(state, true, 1); }
// VX_ADAC_OutValue to output 1 right after a read of input 1 (echoed as 0).
void BM_ADAC_OutValueAfterInValue(benchmark::State& state) { AdacAfter(state, false, 1); }
// Reference: VX_ADAC_InValue of input 2 right after the same write, answered by a changed word.
void BM_ADAC_InValueOfInput2AfterOutValue(benchmark::State& state) { AdacAfter(state, true, 2); }

void Cycles(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

// Grouped by cycle time, so the simulator is started once per cycle time.
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(1)->Iterations(1000)->Apply(Cycles);
BENCHMARK(BM_ADA_GetVersion_RoundTrip)->Arg(1)->Iterations(1000)->Apply(Cycles);
BENCHMARK(BM_ADAC_InValueOfInput2AfterOutValue)->Arg(1)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_ADAC_InValueAfterOutValue)->Arg(1)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_ADAC_OutValueAfterInValue)->Arg(1)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_ADA_GetVersion_RoundTrip)->Arg(2)->Iterations(500)->Apply(Cycles);
BENCHMARK(BM_ADAC_InValueOfInput2AfterOutValue)->Arg(2)->Iterations(100)->Apply(Cycles);
BENCHMARK(BM_ADAC_InValueAfterOutValue)->Arg(2)->Iterations(100)->Apply(Cycles);
BENCHMARK(BM_ADAC_OutValueAfterInValue)->Arg(2)->Iterations(100)->Apply(Cycles);
BENCHMARK(BM_Baseline_LinkCycleSeen)->Arg(5)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_ADA_GetVersion_RoundTrip)->Arg(5)->Iterations(200)->Apply(Cycles);
BENCHMARK(BM_ADAC_InValueOfInput2AfterOutValue)->Arg(5)->Iterations(40)->Apply(Cycles);
BENCHMARK(BM_ADAC_InValueAfterOutValue)->Arg(5)->Iterations(40)->Apply(Cycles);
BENCHMARK(BM_ADAC_OutValueAfterInValue)->Arg(5)->Iterations(40)->Apply(Cycles);

}  // namespace

BENCHMARK_MAIN();
