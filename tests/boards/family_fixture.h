// Fixture of the board family tests: one row per board library with what it should show, and a
// test fixture that makes virtual devices of the row's type and loads the row's library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/device.h"
#include "support/wire/board_types.h"
#include "tests/boards/boards_library.h"
#include "tests/common/temp_dir.h"

namespace familytest {

enum class Access { kOneCall, kPerWord, kPerWordLength1 };
// What the line configuration leaves on the board beyond the BCR.
enum class Duplex { kBits2And5, kBit5, kWord1024WhenHalf, kWord1026WhenFull, kGncWrite6, kGncBit6, kNone };

struct Row {
  const char* lib;  // bare library name
  wire::BoardType type;
  const char* boardName;
  const char* dllName;
  const char* version;
  const char* module;  // first field of the export log lines
  int exports;         // 40, 35, 18 (VX_config comes on top on the first-generation PC Card)
  int boards, lines;
  uint32_t window;  // word where line 1 starts
  Access access;
  int resetLast;  // VX_reset fills words 1..resetLast
  int preset;     // INT0R and INT1R at open; -1: first generation, no registers
  int fullHalfDefault;
  bool bcrFlag;  // BCR carries 0x10 for any non-zero FullHalf (else FullHalf × 16)
  Duplex duplex;
  int infoBytes;  // board-info record the caller gets: 40 or 28 (12: converted to 28)
  bool shortInfo;
};

inline const Row kRows[] = {
    {"VX20Mst", wire::BoardType::VX20Mst, "LCX20 PCI-KBM-40,41,42,43", "VX20Mst.dll", "1.00.0", "VX20Mst", 40, 4, 2,
     2048, Access::kOneCall, 703, 0, 1, false, Duplex::kBits2And5, 40, false},
    {"VX20Pcc", wire::BoardType::VX20Pcc, "LCX20 PCC-VXNK-MST", "VX20Pcc.dll", "1.00.0", "VX20Pcc", 35, 2, 1, 2048,
     Access::kPerWord, 704, 255, 0, true, Duplex::kWord1024WhenHalf, 40, false},
    {"K3VXMst64", wire::BoardType::K3VXMst64, "LCX20 K3-VEXA-MST", "K3VXMst64.dll", "1.00.0", "K3VXMst64", 35, 1, 1,
     2048, Access::kOneCall, 703, 255, 0, true, Duplex::kGncWrite6, 28, true},
    {"VX20eMst", wire::BoardType::VX20eMst, "LCX20 VEXA-PCIE-MST", "VX20eMst.dll", "1.00.0", "VX20eMst", 35, 4, 2, 1024,
     Access::kOneCall, 703, 255, 0, true, Duplex::kGncBit6, 28, true},
    {"K3VXMst", wire::BoardType::K3VXMst, "LCX20 K3-VEXA-MST", "K3K3VXMst.dll", "1.00.0", "K3K3VXMst", 35, 1, 1, 2048,
     Access::kOneCall, 703, 255, 0, true, Duplex::kGncWrite6, 28, false},
    {"K1EVXMst", wire::BoardType::K1EVXMst, "PCI-K1E-VEXA", "K1EVXMst.dll", "1.02.0", "K1EVXMst", 35, 2, 1, 2048,
     Access::kOneCall, 704, 255, 0, true, Duplex::kWord1026WhenFull, 28, false},
    {"K2VXMst", wire::BoardType::K2VXMst, "LCX20 K2-VXNK-MST", "K2VXMst.dll", "2.00.0", "K2VXMst", 35, 1, 1, 2048,
     Access::kPerWord, 704, 255, 0, true, Duplex::kWord1026WhenFull, 28, false},
    {"MVXMst", wire::BoardType::MVXMst, "LCX20 PCI-KBM-44", "MVXMst.dll", "1.00.0", "MVXMst", 40, 4, 1, 2048,
     Access::kPerWordLength1, 703, 255, 1, false, Duplex::kBit5, 28, false},
    {"VXMst02", wire::BoardType::VXMst02, "PCI-KBM-50, PCI-KBM-52, PCI-KBM-53", "VXMst02.dll", "1.04.0", "VXMst02", 18,
     4, 2, 2048, Access::kOneCall, 640, -1, 1, false, Duplex::kNone, 28, false},
    {"BxVMst", wire::BoardType::BxVMst, "PCI-KBM-31", "BxVMst.dll", "1.00.0", "BxVMst", 18, 4, 1, 2048,
     Access::kOneCall, 640, -1, 1, false, Duplex::kNone, 28, false},
    {"VXPcc", wire::BoardType::VXPcc, "PCC-VXNK-MST", "VXPcc.dll", "1.04.2", "VXPcc", 18, 2, 1, 2048, Access::kPerWord,
     640, -1, 1, false, Duplex::kNone, 28, false},
};

// Functions of the 40-function set that the 35-function set lacks.
inline const char* const kOnly40[] = {"VX_GetSw", "VX_GetCFR", "VX_SetCFR", "VX_GetGNC", "VX_SetGNC"};
// Functions of the 35-function set that the first generation lacks (a sample of each kind).
inline const char* const kOnlySecond[] = {"VX_single_start", "VX_configAll", "VX_GetSCR", "VX_SetBCR", "VX_GetCORD"};

inline bool FirstGeneration(const Row& r) { return r.preset < 0; }

inline void PrintTo(const Row& r, std::ostream* os) { *os << r.lib; }

inline std::vector<Row> RowsOfGeneration(int generation) {
  std::vector<Row> rows;
  for (const Row& r : kRows)
    if ((FirstGeneration(r) ? 1 : 2) == generation) rows.push_back(r);
  return rows;
}
// Line control word: SCR (704) on the second generation, word 0 on the first.
inline uint32_t ControlWord(const Row& r) { return FirstGeneration(r) ? 0 : 704; }

using BoardFn = uint32_t (*)(int);
using LineFn = uint32_t (*)(int, int);
using LineIdFn = uint32_t (*)(int, int, int);
using ResetFn = uint32_t (*)(int, int, uint16_t);
using InpFn = uint32_t (*)(int, int, int, int, uint16_t*);
using ReadFn = uint32_t (*)(int, int, int, int, uint16_t*);
using GetFn = uint32_t (*)(int, int, uint16_t*);
using TextFn = int (*)(char*);
using InfoFn = uint32_t (*)(int, void*);
using StatFn = uint32_t (*)(int, int, uint16_t*);

class FamilyTest : public testutil::TempDirTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
  }
  void TearDown() override {
    Unload();
    for (auto& d : m_devices) d.reset();
    TempDirTest::TearDown();
  }
  const Row& R() const { return GetParam(); }
  const wire::BoardTypeRow& Type() const { return *wire::FindBoardType(R().type); }

  // Device n of the library's device base, with switch sw (-1: none, on the first generation).
  wire::DeviceImage& MakeDevice(int n, int sw) {
    std::string path;
    EXPECT_TRUE(sim::Device::PathOf(std::string(Type().deviceBase) + std::to_string(n), &path));
    m_devices[n] = std::make_unique<sim::Device>();
    EXPECT_TRUE(m_devices[n]->Create(path, R().type));
    m_devices[n]->Image().SetSwitch(sw);
    return m_devices[n]->Image();
  }
  wire::DeviceImage& Dev(int n) { return m_devices[n]->Image(); }

  void Load() {
    m_lib = boardtest::LoadBoardLibrary(R().lib);
    ASSERT_NE(m_lib, nullptr) << platform::LastLoadError();
  }
  void Unload() {
    if (m_lib) platform::FreeLibrary(m_lib);
    m_lib = nullptr;
  }
  template <class F>
  F Fn(const char* name) {
    return reinterpret_cast<F>(platform::GetProcAddress(m_lib, name));
  }
  // Loads the library with device 0 (switch 0) and opens board 0.
  wire::DeviceImage& OpenBoard0() {
    wire::DeviceImage& dev = MakeDevice(0, 0);
    Load();
    EXPECT_EQ(Fn<BoardFn>("VX_open")(0), 0u);
    return dev;
  }
  uint32_t LineWord(int line, uint32_t word) const { return static_cast<uint32_t>(line) * R().window + word; }

  void* m_lib = nullptr;
  std::unique_ptr<sim::Device> m_devices[4];
};

inline std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.lib; }

}  // namespace familytest
