/*
 * Reads go straight to the unit's first ID and take no lock. The two writers take the unit's named
 * lock "<name>Smph" made by Create, so OutDataBit's read-modify-write of the output word cannot
 * interleave with another of these writes from any process that opened the unit. Create must have
 * returned VX_OK before either write, because both use the lock object.
 */
#include "vexa/dio.h"

#include <cstdio>
#include <new>

#include "support/logfile.h"
#include "support/smphctrl.h"
#include "vexa/frame.h"

namespace vexa {

namespace {
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStep = logtype::kDio | logtype::kStep;
constexpr uint32_t kFail = logtype::kDio | logtype::kFail;
}  // namespace

VXDio::~VXDio() { Destroy(); }

int VXDio::Create() {
  if (!CheckInfo()) return VX_ERR_NO_UNIT;
  char smphName[300];
  std::snprintf(smphName, sizeof smphName, "%sSmph", name);
  m_smph = new (std::nothrow) SmphCtrl();
  if (m_smph == nullptr || !m_smph->Create(smphName)) {
    Log().Writef(kFail, "%s: CreateSemaphore: NG: Name(%s)", name, smphName);
    return VX_ERR_CREATE;
  }
  Log().Writef(kStep, "%s: CreateSemaphore: OK: Name(%s)", name, smphName);
  return VX_OK;
}

void VXDio::Destroy() {
  if (m_smph == nullptr) return;
  Log().Writef(kStep, "%s: DestorySemaphore", name);
  m_smph->Close();
  delete m_smph;
  m_smph = nullptr;
}

// A word the board refuses gives the board's code; the caller's value is then left as it was,
// and a bit write whose word could not be read writes nothing (it would clear the other bits).
uint32_t VXDio::InData(uint16_t* data) { return ReadWord(AreaInput, ids[0], data); }

uint32_t VXDio::InOData(uint16_t* data) { return ReadWord(AreaOutput, ids[0], data); }

uint32_t VXDio::InDataBit(int bitNo, int* bit) { return ReadBit(AreaInput, bitNo, bit); }

uint32_t VXDio::InODataBit(int bitNo, int* bit) { return ReadBit(AreaOutput, bitNo, bit); }

uint32_t VXDio::ReadBit(int area, int bitNo, int* bit) {
  // The unsigned cast sends a negative bitNo above 15 too: -1 becomes 4294967295 and gives
  // VX_ERR_RANGE.
  if (static_cast<unsigned>(bitNo) > 15) return VX_ERR_RANGE;
  uint16_t word = 0;
  if (const uint32_t r = ReadWord(area, ids[0], &word)) return r;
  *bit = (word >> bitNo) & 1;
  return VX_OK;
}

uint32_t VXDio::OutData(uint16_t data) {
  m_smph->Lock(kInfinite);
  const uint32_t r = WriteWord(AreaOutput, ids[0], data);
  m_smph->Unlock();
  return r;
}

uint32_t VXDio::OutDataBit(int bitNo, int bit) {
  if (static_cast<unsigned>(bitNo) > 15) return VX_ERR_RANGE;
  // The lock covers both the read and the write, so a bit another process changes in between is
  // not overwritten with its old value.
  m_smph->Lock(kInfinite);
  uint16_t word = 0;
  uint32_t r = ReadWord(AreaOutput, ids[0], &word);
  if (r == VX_OK) {
    // Any nonzero bit sets. For example, output 0x00F0 with bitNo 2 and bit 1 gives 0x00F4; with
    // bitNo 4 and bit 0 it gives 0x00E0.
    if (bit != 0)
      word = static_cast<uint16_t>(word | (1u << bitNo));
    else
      word = static_cast<uint16_t>(word & ~(1u << bitNo));
    r = WriteWord(AreaOutput, ids[0], word);
  }
  m_smph->Unlock();
  return r;
}

// Reads the condition of only the first ID, the one ID this unit uses.
uint32_t VXDio::GetCondition(uint32_t* condition) { return ReadCondition(1, condition); }

}  // namespace vexa
