// VX_DIO_InData through libVexa and libVX20Mst on a virtual VX20Mst board, beside baselines
// measured in the same run:
//   - default log level (one trace line per call) vs a bare pread of 2 bytes of the device
//     file plus one write() of a line of the trace line's length to a file;
//   - logging off (LOGLEVEL=0H) vs a bare pread of 2 bytes of the device file;
//   - 1, 2 and 8 threads, each calling its own unit, at both levels.
// libVexa reads its log level once, at load: the benchmarks of one level run together and the
// library is reloaded when the level changes.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "include/vexa.h"
#include "sim/device.h"

namespace {

constexpr int kUnits = 8;          // DIO units 1..8 on IDs 1..8 of line 1
constexpr int kLogMaxLine = 4000;  // the log's default lines per file

using InDataFn = uint32_t (*)(int, uint16_t*);
using OpenFn = uint32_t (*)(int);

class Setup {
 public:
  Setup() {
    char pattern[] = "/tmp/vexa-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    m_root = pattern;
    m_work = m_root + "/work";
    mkdir(m_work.c_str(), 0700);
    setenv("VEXA_RUNTIME_DIR", (m_root + "/rt").c_str(), 1);
    if (chdir(m_work.c_str()) != 0) return;
    if (!sim::Device::MakeDeviceDir() || !sim::Device::PathOf("VX20Drv0", &m_devicePath)) return;
    if (!m_device.Create(m_devicePath, wire::BoardType::VX20Mst)) return;
    std::string ini = "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=63\r\nTimeOutTimes_1=0\r\n";
    for (int u = 1; u <= kUnits; ++u)
      ini += "[DIO_" + std::to_string(u) + "]\r\nBoard=1\r\nLine=1\r\nId=" + std::to_string(u) + "\r\n";
    std::ofstream(m_work + "/Vexa.ini", std::ios::binary) << ini;
    m_ok = true;
  }
  ~Setup() {
    Unload();
    m_device.Close();
    if (!m_root.empty()) std::system(("rm -rf '" + m_root + "'").c_str());
  }

  // libVexa loaded with the given VexaLog.ini LOGLEVEL ("" for the default level) and units
  // 1..8 open; null when that failed.
  InDataFn InData(const std::string& level) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_ok) return nullptr;
    if (m_lib != nullptr && level == m_level) return m_inData;
    Unload();
    const std::string logIni = m_work + "/VexaLog.ini";
    if (level.empty())
      unlink(logIni.c_str());
    else
      std::ofstream(logIni, std::ios::binary) << "[LOG]\r\nLOGLEVEL=" << level << "\r\n";
    m_lib = dlopen(VEXA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (m_lib == nullptr) return nullptr;
    m_level = level;
    auto open = reinterpret_cast<OpenFn>(dlsym(m_lib, "VX_DIO_Open"));
    m_inData = reinterpret_cast<InDataFn>(dlsym(m_lib, "VX_DIO_InData"));
    for (int u = 1; u <= kUnits && open != nullptr; ++u)
      if (open(u) != 0) m_inData = nullptr;
    // The units' input words, as a slave would set them; each unit must read its own.
    for (int u = 1; u <= kUnits; ++u) m_device.Image().PokeWord(128 + u, static_cast<uint16_t>(0x1234 + u));
    for (int u = 1; u <= kUnits && m_inData != nullptr; ++u) {
      uint16_t w = 0;
      if (m_inData(u, &w) != 0 || w != 0x1234 + u) m_inData = nullptr;
    }
    return m_inData;
  }

  const std::string& DevicePath() const { return m_devicePath; }
  const std::string& Work() const { return m_work; }

 private:
  void Unload() {
    if (m_lib != nullptr) dlclose(m_lib);
    m_lib = nullptr;
    m_inData = nullptr;
  }

  bool m_ok = false;
  std::string m_root, m_work, m_devicePath;
  sim::Device m_device;
  std::mutex m_lock;
  void* m_lib = nullptr;
  std::string m_level;
  InDataFn m_inData = nullptr;
};

Setup& Get() {
  static Setup setup;
  return setup;
}

void RunInData(benchmark::State& state, const std::string& level) {
  const InDataFn inData = Get().InData(level);
  if (inData == nullptr) return state.SkipWithError("libVexa not ready");
  const int unit = 1 + state.thread_index() % kUnits;
  uint16_t w = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inData(unit, &w));
    benchmark::DoNotOptimize(w);
  }
}

void BM_DIO_InData_DefaultLog(benchmark::State& state) { RunInData(state, ""); }
void BM_DIO_InData_LogOff(benchmark::State& state) { RunInData(state, "0H"); }

// A trace line of the same length as the one VX_DIO_InData writes for unit 1.
std::string SampleLine() {
  return std::string("12/09/26 18:50:11 **   DIO(1) VX_DIO_InData: InData(1235h): Ret(0h)\r\n");
}

void BM_Baseline_pread2_write(benchmark::State& state) {
  Setup& s = Get();
  const int dev = open(s.DevicePath().c_str(), O_RDONLY | O_CLOEXEC);
  const std::string path = s.Work() + "/baseline_" + std::to_string(state.thread_index()) + ".log";
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (dev < 0 || out < 0) return state.SkipWithError("cannot open the files");
  const std::string line = SampleLine();
  uint16_t w = 0;
  int lines = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(dev, &w, 2, wire::kLinkOffset + 2 * 129));
    benchmark::DoNotOptimize(write(out, line.data(), line.size()));
    // The log starts its other file every kLogMaxLine lines; so does the baseline, to keep the
    // file as short as the log's.
    if (++lines == kLogMaxLine) {
      lines = 0;
      close(out);
      out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
  }
  close(out);
  close(dev);
}

void BM_Baseline_pread2(benchmark::State& state) {
  const int dev = open(Get().DevicePath().c_str(), O_RDONLY | O_CLOEXEC);
  if (dev < 0) return state.SkipWithError("no device file");
  uint16_t w = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(dev, &w, 2, wire::kLinkOffset + 2 * 129));
    benchmark::DoNotOptimize(w);
  }
  close(dev);
}

// Grouped by log level, so the library is loaded twice in all.
BENCHMARK(BM_Baseline_pread2_write)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DIO_InData_DefaultLog)->Repetitions(5)->ReportAggregatesOnly(true)->Threads(1)->Threads(2)->Threads(8);
BENCHMARK(BM_DIO_InData_LogOff)->Repetitions(5)->ReportAggregatesOnly(true)->Threads(1)->Threads(2)->Threads(8);
BENCHMARK(BM_Baseline_pread2)->Repetitions(5)->ReportAggregatesOnly(true)->Threads(1)->Threads(2)->Threads(8);

}  // namespace

BENCHMARK_MAIN();
