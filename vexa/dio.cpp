#include "vexa/dio.h"

#include <cstdio>
#include <new>

#include "support/logfile.h"
#include "support/smphctrl.h"
#include "vexa/frame.h"

namespace {
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStep = vexa::kCatDio | vexa::kKindStep;
constexpr uint32_t kFail = vexa::kCatDio | vexa::kKindFail;
}  // namespace

VXDio::~VXDio() { Destroy(); }

int VXDio::Create() {
  if (!CheckInfo()) return 9;
  char smphName[300];
  std::snprintf(smphName, sizeof smphName, "%sSmph", name);
  smph_ = new (std::nothrow) SmphCtrl();
  if (smph_ == nullptr || !smph_->Create(smphName)) {
    vexa::Log().Writef(kFail, "%s: CreateSemaphore: NG: Name(%s)", name, smphName);
    return 6;
  }
  vexa::Log().Writef(kStep, "%s: CreateSemaphore: OK: Name(%s)", name, smphName);
  return 0;
}

void VXDio::Destroy() {
  if (smph_ == nullptr) return;
  vexa::Log().Writef(kStep, "%s: DestorySemaphore", name);
  smph_->Close();
  delete smph_;
  smph_ = nullptr;
}

uint32_t VXDio::InData(uint16_t* data) {
  ReadWord(AreaInput, ids[0], data);
  return 0;
}

uint32_t VXDio::InOData(uint16_t* data) {
  ReadWord(AreaOutput, ids[0], data);
  return 0;
}

uint32_t VXDio::InDataBit(int bitNo, int* bit) {
  if (static_cast<unsigned>(bitNo) > 15) return 3;
  uint16_t word = 0;
  ReadWord(AreaInput, ids[0], &word);
  *bit = (word >> bitNo) & 1;
  return 0;
}

uint32_t VXDio::InODataBit(int bitNo, int* bit) {
  if (static_cast<unsigned>(bitNo) > 15) return 3;
  uint16_t word = 0;
  ReadWord(AreaOutput, ids[0], &word);
  *bit = (word >> bitNo) & 1;
  return 0;
}

uint32_t VXDio::OutData(uint16_t data) {
  smph_->Lock(kInfinite);
  WriteWord(AreaOutput, ids[0], data);
  smph_->Unlock();
  return 0;
}

uint32_t VXDio::OutDataBit(int bitNo, int bit) {
  if (static_cast<unsigned>(bitNo) > 15) return 3;
  smph_->Lock(kInfinite);
  uint16_t word = 0;
  ReadWord(AreaOutput, ids[0], &word);
  if (bit != 0)
    word = static_cast<uint16_t>(word | (1u << bitNo));
  else
    word = static_cast<uint16_t>(word & ~(1u << bitNo));
  WriteWord(AreaOutput, ids[0], word);
  smph_->Unlock();
  return 0;
}

uint32_t VXDio::GetCondition(uint32_t* condition) {
  uint16_t word = 0;
  ReadWord(AreaStatus, ids[0], &word);
  *condition = word;
  return 0;
}
