#include "vexa/ada.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "support/line_timing.h"
#include "support/logfile.h"
#include "support/platform/clock.h"
#include "support/platform/named_semaphore.h"
#include "support/wire/ada_bits.h"
#include "vexa/frame.h"
#include "vexa/reply_wait.h"

namespace vexa {

namespace {
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStep = logtype::kAda | logtype::kStep;          // 0x4008
constexpr uint32_t kProtocol = logtype::kAda | logtype::kProtocol;  // 0x4010
constexpr uint32_t kFail = logtype::kAda | logtype::kFail;          // 0x4001
using wire::ada::kCodeBits;
using wire::ada::kParaBits;
using wire::ada::kValueBits;

constexpr uint32_t kKeeping = 0x10000;  // a keep table entry that holds a word
}  // namespace

VXAda::~VXAda() { Destroy(); }

bool VXAda::CheckInfo() {
  if (!VXSatellite::CheckInfo()) return false;
  channelCount = idCount;
  Log().Writef(kStep, "%s: CheckInfo: MaxChan(%d)", name, channelCount);
  return channelCount > 0;
}

int VXAda::Create() {
  if (!CheckInfo()) return VX_ERR_NO_UNIT;
  if (!m_smph.Create(name, channelCount, kStep, kFail)) return VX_ERR_CREATE;
  char mapName[300];
  std::snprintf(mapName, sizeof mapName, "%sKeepMap", name);
  const int32_t size = 4 * channelCount;
  m_keepMap.reset(new (std::nothrow) MapFile);
  // A table another process made for fewer channels cannot hold this unit's words.
  if (m_keepMap == nullptr || !m_keepMap->Open(mapName, size) || m_keepMap->Size() < size) {
    Log().Writef(kFail, "%s: CreateMap: NG: Name(%s)-Size(%d)", name, mapName, size);
    m_keepMap.reset();
    return VX_ERR_CREATE;
  }
  m_kept = static_cast<uint32_t*>(m_keepMap->View());
  return VX_OK;
}

void VXAda::Destroy() {
  m_kept = nullptr;
  m_keepMap.reset();
  m_smph.Destroy(name, kProtocol);
}

void VXAda::SetKept(int ch, uint32_t entry) { std::atomic_ref<uint32_t>(m_kept[ch]).store(entry); }

void VXAda::LockChannel(int ch) {
  if (m_smph[ch].Lock(kInfinite) != platform::kWaitAbandoned) return;
  const uint32_t entry = std::atomic_ref<uint32_t>(m_kept[ch]).load();
  if (entry & kKeeping) {
    const auto kept = static_cast<uint16_t>(entry);
    WriteWord(AreaOutput, ids[ch], kept);
    Log().Writef(kProtocol, "%s: PutCommand: Restore Current Data: Ch(%d)-Data(%xh)", name, ch + 1, kept);
    SetKept(ch, 0);
  }
  // The dead holder's reply may still be in the input word.
  uint16_t dataWord = 0;
  WaitReply(ch, 0, &dataWord);
}

uint32_t VXAda::Read(int area, int ch, uint16_t* word, int* value) {
  if (!Valid(ch)) return VX_ERR_RANGE;
  uint16_t read = 0;
  if (const uint32_t r = ReadWord(area, ids[ch], &read)) return r;  // the caller's value stays
  if (word != nullptr) *word = read;
  if (value != nullptr) *value = read & kValueBits;
  return VX_OK;
}

uint32_t VXAda::WriteOutput(int ch, uint16_t word) {
  if (!Valid(ch)) return VX_ERR_RANGE;
  LockChannel(ch);
  const uint32_t r = WriteWord(AreaOutput, ids[ch], word);
  m_smph[ch].Unlock();
  return r;
}

uint32_t VXAda::GetCondition(uint32_t* condition) { return ReadCondition(channelCount, condition); }

uint32_t VXAda::PutCommand(int ch, uint16_t cmd, uint16_t para, uint16_t* reply) {
  if (!Valid(ch)) return VX_ERR_RANGE;
  LockChannel(ch);
  Log().Writef(kStep, "%s: PutCommand: Start: Ch(%d)-Cmd(%xh)-Para(%xh)", name, ch + 1, cmd, para);
  uint16_t kept = 0;
  if (ReadWord(AreaOutput, ids[ch], &kept) != VX_OK) {
    // Without the data word there is nothing to restore: the command is not sent.
    Log().Writef(kStep, "%s: PutCommand: End: Ch(%d)-Cmd(%xh)-Para(%xh)-pRet(%xh)", name, ch + 1, cmd, para, *reply);
    m_smph[ch].Unlock();
    return VX_ERR_TIMEOUT;
  }
  Log().Writef(kProtocol, "%s: PutCommand: Keep Current Data: Ch(%d)-Data(%xh)", name, ch + 1, kept);
  SetKept(ch, kKeeping | kept);
  const uint16_t word = static_cast<uint16_t>(cmd | (para & kParaBits));
  WriteWord(AreaOutput, ids[ch], word);
  Log().Writef(kProtocol, "%s: PutCommand: Set Command: Ch(%d)-Cmd(%xh)", name, ch + 1, word);
  uint32_t r = WaitReply(ch, cmd, reply);
  // The kept data go back whatever happened: the channel leaves command mode on the link.
  WriteWord(AreaOutput, ids[ch], kept);
  SetKept(ch, 0);
  Log().Writef(kProtocol, "%s: PutCommand: Restore Current Data: Ch(%d)-Data(%xh)", name, ch + 1, kept);
  // The channel is released only in data mode: the next command's reply wait must not take
  // this command's reply, still in the input word, for its own.
  uint16_t dataWord = 0;
  if (r == VX_OK) r = WaitReply(ch, 0, &dataWord);
  Log().Writef(kStep, "%s: PutCommand: End: Ch(%d)-Cmd(%xh)-Para(%xh)-pRet(%xh)", name, ch + 1, cmd, para, *reply);
  m_smph[ch].Unlock();
  return r;
}

// Polls the input word every millisecond until bits 13..15 hold the code (0: data mode).
uint32_t VXAda::WaitReply(int ch, uint16_t code, uint16_t* reply) {
  uint16_t word = 0;
  // A word that cannot be read matches nothing, not even data mode.
  if (!WaitForAnswer(line_timing::ReplyTimeoutMs(timeOutTimes),
                     [&] { return ReadWord(AreaInput, ids[ch], &word) == VX_OK && (word & kCodeBits) == code; })) {
    Log().Writef(kProtocol, "%s: WaitReply: NG: Ch(%d)-Cmd(%d)", name, ch + 1, code);
    return VX_ERR_TIMEOUT;
  }
  *reply = word;
  Log().Writef(kProtocol, "%s: WaitReply: OK: Ch(%d)-Cmd(%d)-pRet(%xh)", name, ch + 1, code, word);
  return VX_OK;
}

}  // namespace vexa
