// What the unit benches that measure round trips in link cycles share: a SimFolder whose
// simulator is started again whenever a benchmark asks for another cycle time, libVexa loaded
// and the bench's unit opened once (it stays open across the restarts), and the baseline every
// such bench reports beside its own figures.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "bench/sim_folder.h"
#include "include/vexa.h"

namespace benchlink {

class CycledLink {
 public:
  CycledLink(const std::string& name, const std::string& vexaIni, const std::string& simIni)
      : m_folder(name, vexaIni, simIni) {}
  virtual ~CycledLink() = default;

  // libVexa loaded against a simulator cycling every cycleMs, the unit open and answering.
  bool Ready(int cycleMs) {
    if (!m_folder.Ok()) return false;
    if (cycleMs == m_cycleMs) return true;
    m_cycleMs = 0;
    if (!m_folder.StartSim(cycleMs) || !Load()) return false;
    m_cycleMs = cycleMs;
    // A fresh simulator may take a moment to adopt the device.
    for (int i = 0; i < 50; ++i)
      if (Answers()) return true;
    return false;
  }

  decltype(&VX_InData) inData = nullptr;

 protected:
  // Resolves the bench's exports from `folder` and opens its unit; true when it is open.
  virtual bool OpenUnit(SimFolder& folder) = 0;
  // One call to the unit that succeeds once the simulator answers it.
  virtual bool Answers() = 0;

 private:
  bool Load() {
    if (m_open) return true;
    if (m_folder.LoadVexa() == nullptr) return false;
    inData = m_folder.Export<decltype(&VX_InData)>("VX_InData");
    m_open = inData != nullptr && OpenUnit(m_folder);
    return m_open;
  }

  SimFolder m_folder;
  bool m_open = false;
  int m_cycleMs = 0;
};

// The baseline, in the same run and at the same cycle: the link cycle as the application sees
// it, the time from one change of a counter word that a unit moves every cycle (`counterId` on
// board 1 line 1) to the next, read through VX_InData. Runs the benchmark's loop.
inline void MeasureLinkCycleSeen(benchmark::State& state, CycledLink& link, int counterId) {
  const int cycleMs = static_cast<int>(state.range(0));
  if (!link.Ready(cycleMs)) return state.SkipWithError("vexa-sim or libVexa not ready");
  std::vector<double> ns;
  uint16_t last = 0, word = 0;
  link.inData(1, 1, VX_AREA_INPUT, counterId, &last);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    do {
      link.inData(1, 1, VX_AREA_INPUT, counterId, &word);
    } while (word == last);
    last = word;
    ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
  }
  ReportCycles(state, ns, cycleMs);
}

}  // namespace benchlink
