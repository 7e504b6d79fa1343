// Under Wine: VX_DIO_InData through Vexa.dll and VX20Mst.dll on a virtual VX20Mst board device
// (VEXA_VIRTUAL_DEVICE=1) with logging off (LOGLEVEL=0H), beside a baseline measured in the same
// run: a bare positioned ReadFile of 2 bytes of the device file, the unit's input word. The
// ratio of their mean times is printed at the end; the absolute figures are Wine's, not a
// Windows machine's.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/windows_ratio.h"
#include "sim/device.h"
#include "support/wire/device_layout.h"

namespace {

constexpr int kUnit = 1;  // DIO_1 on ID 1 of line 1
constexpr uint16_t kInput = 0x1235;
constexpr DWORD kInputOffset = wire::kLinkOffset + 2 * (128 + kUnit);  // the unit's input word

using InDataFn = uint32_t (*)(int, uint16_t*);
using OpenFn = uint32_t (*)(int);

class Setup {
 public:
  Setup() {
    char temp[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n > MAX_PATH) return;
    m_root = std::string(temp) + "vexa-bench-" + std::to_string(GetCurrentProcessId());
    m_work = m_root + "\\work";
    if (!CreateDirectoryA(m_root.c_str(), nullptr) || !CreateDirectoryA(m_work.c_str(), nullptr)) return;
    // Read by Vexa.dll and VX20Mst.dll through the same C runtime's environment.
    if (_putenv_s("VEXA_RUNTIME_DIR", (m_root + "\\rt").c_str()) != 0 || _putenv_s("VEXA_VIRTUAL_DEVICE", "1") != 0)
      return;
    if (!SetCurrentDirectoryA(m_work.c_str())) return;
    if (!sim::Device::MakeDeviceDir() || !sim::Device::PathOf("VX20Drv0", &m_devicePath)) return;
    if (!m_device.Create(m_devicePath, wire::BoardType::VX20Mst)) return;
    std::ofstream(m_work + "\\Vexa.ini", std::ios::binary)
        << "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=63\r\nTimeOutTimes_1=0\r\n"
        << "[DIO_1]\r\nBoard=1\r\nLine=1\r\nId=1\r\n";
    // Vexa.dll reads its log level once, at load.
    std::ofstream(m_work + "\\VexaLog.ini", std::ios::binary) << "[LOG]\r\nLOGLEVEL=0H\r\n";
    // Vexa.dll and VX20Mst.dll are found in the program's folder.
    m_lib = LoadLibraryA("Vexa.dll");
    if (m_lib == nullptr) return;
    auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void (*)()>(GetProcAddress(m_lib, "VX_DIO_Open")));
    auto inData = reinterpret_cast<InDataFn>(reinterpret_cast<void (*)()>(GetProcAddress(m_lib, "VX_DIO_InData")));
    if (open == nullptr || inData == nullptr || open(kUnit) != 0) return;
    // The unit's input word, as a slave would set it; the unit must read it.
    m_device.Image().PokeWord(128 + kUnit, kInput);
    uint16_t w = 0;
    if (inData(kUnit, &w) != 0 || w != kInput) return;
    m_inData = inData;
  }
  ~Setup() {
    if (m_lib != nullptr) FreeLibrary(m_lib);
    m_device.Close();
    if (m_root.empty()) return;
    SetCurrentDirectoryA((m_root + "\\..").c_str());
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }

  // Null when the library or the unit is not ready.
  InDataFn InData() const { return m_inData; }
  const std::string& DevicePath() const { return m_devicePath; }

 private:
  std::string m_root, m_work, m_devicePath;
  sim::Device m_device;
  HMODULE m_lib = nullptr;
  InDataFn m_inData = nullptr;
};

Setup& Get() {
  static Setup setup;
  return setup;
}

void BM_DIO_InData_LogOff(benchmark::State& state) {
  const InDataFn inData = Get().InData();
  if (inData == nullptr) return state.SkipWithError("Vexa.dll not ready");
  uint16_t w = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inData(kUnit, &w));
    benchmark::DoNotOptimize(w);
  }
}

void BM_Baseline_ReadFile2(benchmark::State& state) {
  // Shared as the device's other users open it (read and write).
  const HANDLE dev = CreateFileA(Get().DevicePath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (dev == INVALID_HANDLE_VALUE) return state.SkipWithError("no device file");
  uint16_t w = 0;
  DWORD got = 0;
  for (auto _ : state) {
    OVERLAPPED at{};
    at.Offset = kInputOffset;
    benchmark::DoNotOptimize(ReadFile(dev, &w, 2, &got, &at));
    benchmark::DoNotOptimize(w);
  }
  CloseHandle(dev);
  if (got != 2 || w != kInput) state.SkipWithError("the device file's input word is not the unit's");
}

BENCHMARK(BM_Baseline_ReadFile2)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DIO_InData_LogOff)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  winbench::RatioReporter reporter("BM_Baseline_ReadFile2", "BM_DIO_InData_LogOff");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double ratio = 0;
  if (!reporter.Ratio(&ratio)) {
    std::fprintf(stderr, "no ratio: a benchmark failed\n");
    return 1;
  }
  std::printf("VX_DIO_InData (logging off) / ReadFile of 2 bytes: %.6f (ReadFile takes %.0f times as long)\n", ratio,
              1.0 / ratio);
  return 0;
}
