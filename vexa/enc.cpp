#include "vexa/enc.h"

#include "support/line_timing.h"
#include "support/logfile.h"
#include "support/platform/clock.h"
#include "vexa/frame.h"
#include "vexa/reply_wait.h"

namespace vexa {

namespace {
constexpr int kModelEnc = 260;  // two IDs per channel, 16-bit data; every other model: three, 32 bits
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStep = logtype::kEnc | logtype::kStep;          // 0x10008
constexpr uint32_t kProtocol = logtype::kEnc | logtype::kProtocol;  // 0x10010
constexpr uint32_t kFail = logtype::kEnc | logtype::kFail;          // 0x10001
constexpr uint16_t kAckBit = 0x80;
}  // namespace

VXEnc::~VXEnc() { Destroy(); }

bool VXEnc::CheckInfo() {
  if (!VXSatellite::CheckInfo()) return false;
  idsPerChannel = model == kModelEnc ? 2 : 3;
  channelCount = idCount / idsPerChannel;
  Log().Writef(kStep, "%s: CheckInfo: MaxChan(%d)-ChanAddr(%d)", name, channelCount, idsPerChannel);
  return channelCount > 0;
}

int VXEnc::Create() {
  if (!CheckInfo()) return VX_ERR_NO_UNIT;
  return m_smph.Create(name, channelCount, kStep, kFail) ? VX_OK : VX_ERR_CREATE;
}

void VXEnc::Destroy() { m_smph.Destroy(name, kStep); }

uint32_t VXEnc::PutCommand(int ch, uint16_t cmd, int32_t para, uint16_t* status, int32_t* data) {
  if (ch < 0 || ch >= channelCount) return VX_ERR_RANGE;
  m_smph[ch].Lock(kInfinite);
  Log().Writef(kStep, "%s: PutCommand: Start: Ch(%d)-Cmd(%xh)-Para(%xh)", name, ch + 1, cmd,
               static_cast<uint32_t>(para));
  WriteCommand(ch, cmd, para);
  uint32_t r = WaitReply(ch, cmd);
  if (r == VX_OK) r = WaitData(ch, status, data);
  Log().Writef(kStep, "%s: PutCommand: End: Ch(%d)-Cmd(%xh)-Para(%xh)-Status(%xh)-Data(%d): Ret(%xh)", name, ch + 1,
               cmd, static_cast<uint32_t>(para), *status, *data, r);
  m_smph[ch].Unlock();
  return r;
}

// The parameter words first and the command word last: the unit takes a command when the code
// in bits 0..7 changes, and then reads the parameter.
void VXEnc::WriteCommand(int ch, uint16_t cmd, int32_t para) {
  const int k = ch * idsPerChannel;
  const uint16_t code = cmd & 0xFF;
  if (Wide()) {
    const uint16_t high = static_cast<uint16_t>(para >> 16);
    const uint16_t low = static_cast<uint16_t>(para & 0xFFFF);
    WriteWord(AreaOutput, ids[k + 1], high);
    WriteWord(AreaOutput, ids[k + 2], low);
    WriteWord(AreaOutput, ids[k], code);
    Log().Writef(kProtocol, "%s: putCommand: Set Command: Ch(%d)-Cmd(%xh)-Para1(%xh)-Para2(%xh)", name, ch + 1, code,
                 high, low);
  } else {
    const uint16_t word = static_cast<uint16_t>(para & 0xFFFF);
    WriteWord(AreaOutput, ids[k + 1], word);
    WriteWord(AreaOutput, ids[k], code);
    Log().Writef(kProtocol, "%s: putCommand: Set Command: Ch(%d)-Cmd(%xh)-Para1(%xh)", name, ch + 1, code, word);
  }
}

// Polls the status word every millisecond until its low byte is the code with bit 7 set.
uint32_t VXEnc::WaitReply(int ch, uint16_t cmd) {
  const int k = ch * idsPerChannel;
  const uint16_t code = cmd & 0xFF;
  const uint16_t ack = code | kAckBit;
  uint16_t word = 0;
  if (!WaitForAnswer(line_timing::ReplyTimeoutMs(timeOutTimes), [&] {
        word = 0;
        ReadWord(AreaInput, ids[k], &word);
        return (word & 0xFF) == ack;
      })) {
    Log().Writef(kProtocol, "%s: waitReply: NG: Ch(%d)-Cmd(%xh)", name, ch + 1, code);
    return VX_ERR_TIMEOUT;
  }
  Log().Writef(kProtocol, "%s: waitReply: OK: Ch(%d)-Cmd(%xh)-Status(%xh)", name, ch + 1, code, word);
  return VX_OK;
}

// Reads the status and the data. 32-bit data are read high, low, high again, and again at once
// while the two high words differ: the unit may have written a new value between the reads.
uint32_t VXEnc::WaitData(int ch, uint16_t* status, int32_t* data) {
  const int k = ch * idsPerChannel;
  const uint64_t timeoutMs = line_timing::ReplyTimeoutMs(timeOutTimes);
  const uint32_t start = platform::TimeGetTime();
  uint16_t word = 0;
  int32_t value = 0;
  for (;;) {
    ReadWord(AreaInput, ids[k], &word);
    if (!Wide()) {
      uint16_t single = 0;
      ReadWord(AreaInput, ids[k + 1], &single);
      value = static_cast<int16_t>(single);
      break;
    }
    uint16_t high = 0, low = 0, again = 0;
    ReadWord(AreaInput, ids[k + 1], &high);
    ReadWord(AreaInput, ids[k + 2], &low);
    ReadWord(AreaInput, ids[k + 1], &again);
    if (high == again) {
      value = static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
      break;
    }
    if (platform::TimeGetTime() - start > timeoutMs) {
      Log().Writef(kProtocol, "%s: waitData: NG: Ch(%d)", name, ch + 1);
      return VX_ERR_TIMEOUT;
    }
  }
  *status = word;
  *data = value;
  Log().Writef(kProtocol, "%s: waitData: OK: Ch(%d)-Status(%xh)-Data(%ld)", name, ch + 1, word,
               static_cast<long>(value));
  return VX_OK;
}

uint32_t VXEnc::GetCondition(uint32_t* condition) { return ReadCondition(idsPerChannel * channelCount, condition); }

}  // namespace vexa
