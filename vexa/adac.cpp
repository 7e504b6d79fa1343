#include "vexa/adac.h"

#include <cstdio>
#include <new>

#include "support/line_timing.h"
#include "support/logfile.h"
#include "support/platform/clock.h"
#include "support/smphctrl.h"
#include "vexa/frame.h"
#include "vexa/reply_wait.h"

namespace vexa {

namespace {
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kStep = logtype::kAdac | logtype::kStep;          // 0x40008
constexpr uint32_t kProtocol = logtype::kAdac | logtype::kProtocol;  // 0x40010
constexpr uint32_t kFail = logtype::kAdac | logtype::kFail;          // 0x40001
constexpr uint16_t kSelectBits = 0x7000;
constexpr uint16_t kFilterOn = 0x4000;
constexpr uint16_t kWrittenBit = 0x0002;
constexpr uint16_t kOutputBit = 0x0008;
// Bits that are 0 in every select word: a word with one of them set is an output write.
constexpr uint16_t kSelectFree = 0x8FFF;
}  // namespace

VXAdaC::~VXAdaC() { Destroy(); }

int VXAdaC::Create() {
  if (!CheckInfo()) return VX_ERR_NO_UNIT;
  char smphName[300];
  std::snprintf(smphName, sizeof smphName, "%sSmphRW", name);
  m_smph = new (std::nothrow) SmphCtrl();
  if (m_smph == nullptr || !m_smph->Create(smphName)) {
    Log().Writef(kFail, "%s: CreateSemaphore: NG: Name(%s)", name, smphName);
    delete m_smph;
    m_smph = nullptr;
    return VX_ERR_CREATE;
  }
  Log().Writef(kStep, "%s: CreateSemaphore: OK: Name(%s)", name, smphName);
  return VX_OK;
}

void VXAdaC::Destroy() {
  if (m_smph == nullptr) return;
  Log().Writef(kProtocol, "%s: DestroySemaphore", name);
  m_smph->Close();
  delete m_smph;
  m_smph = nullptr;
}

uint32_t VXAdaC::InValue(int ch, int* value) {
  if (static_cast<unsigned>(ch) > 3) return VX_ERR_RANGE;
  m_smph->Lock(kInfinite);
  uint16_t word = 0;
  const uint32_t r = SelectInput(ch, &word);
  if (r == VX_OK) *value = word & 0x0FFF;
  m_smph->Unlock();
  return r;
}

uint32_t VXAdaC::OutValue(int ch, uint16_t value) {
  if (static_cast<unsigned>(ch) > 1) return VX_ERR_RANGE;
  m_smph->Lock(kInfinite);
  const uint32_t r = WriteOutput(ch, value);
  m_smph->Unlock();
  return r;
}

uint32_t VXAdaC::SetFilter(int ch, int filter) {
  if (static_cast<unsigned>(ch) > 3) return VX_ERR_RANGE;
  filterSel[ch] = filter;
  m_smph->Lock(kInfinite);
  uint16_t word = 0;
  SelectInput(ch, &word);  // only to pass the choice on to the unit; its answer is not needed
  m_smph->Unlock();
  return VX_OK;
}

uint32_t VXAdaC::GetCondition(uint32_t* condition) { return ReadCondition(1, condition); }

// Writes the select word and waits for its bits echoed in bits 12..14 of the input word.
uint32_t VXAdaC::SelectInput(int ch, uint16_t* word) {
  const uint16_t sel = SelectWord(ch);
  return Exchange(sel, kSelectBits, sel, false, word);
}

// Writes the value and the output's number and waits for the number echoed in bit 1.
uint32_t VXAdaC::WriteOutput(int ch, uint16_t value) {
  const uint16_t out = static_cast<uint16_t>((value << 4) | ((ch & 1) << 3));
  uint16_t in = 0;
  return Exchange(out, kWrittenBit, (ch & 1) ? kWrittenBit : 0, true, &in);
}

uint16_t VXAdaC::SelectWord(int ch) const {
  return static_cast<uint16_t>((filterSel[ch] == 1 ? kFilterOn : 0) | ((ch & 3) << 12));
}

// Writes `out` to the output word and waits for (input word & mask) == answer; 17 once the
// time-out has passed.
//
// Neither answer says which word it answers. An input word that already fitted before `out`
// replaced a different output word is the answer to that earlier word (after an output write,
// the acknowledgement, bit 1 only, reads as the echo of a select of input 1 without filter; the
// answer to a select reads as a write's acknowledgement when the input's bit 1 fits), and taking
// it would give another word's bits as an input value, or return before the unit took the write,
// whose word the next select could then replace unseen. Such a word counts only once the input
// word has changed, or when it is still the same at the time-out. Two exceptions answer at once,
// as the unit's answer would be the word already there: the output word did not change, or a
// write follows a write to the same output.
//
// Where the unit's answer may be that very word, no change would ever show: a select (its input
// may read the word's bits) and a write whose acknowledgement the word already is. The unit is
// then first made to answer a select of another input: its echo differs from the word there and
// from the answer awaited, so the unit's answer to `out` shows as a change, a link cycle or two
// later instead of at the time-out. A select moves no output, and it carries this process's filter
// choice for that input as a read of it would. A unit that does not answer it gives 17 (with
// `out` written, as the output word keeps the last select or write).
uint32_t VXAdaC::Exchange(uint16_t out, uint16_t mask, uint16_t answer, bool isWrite, uint16_t* word) {
  uint16_t before = 0, stale = 0;
  const bool known = ReadWord(AreaOutput, ids[0], &before) == VX_OK && ReadWord(AreaInput, ids[0], &stale) == VX_OK;
  const bool sameOutputWritten = isWrite && (before & kSelectFree) != 0 && ((before ^ out) & kOutputBit) == 0;
  bool staleFits = known && before != out && !sameOutputWritten && (stale & mask) == answer;
  if (staleFits && (!isWrite || stale == answer)) {
    const uint16_t probe = SelectWord(((stale >> 12) + 1) & 3);
    WriteWord(AreaOutput, ids[0], probe);
    if (Await(kSelectBits, probe, false, 0, &stale) != VX_OK) {
      WriteWord(AreaOutput, ids[0], out);
      return VX_ERR_TIMEOUT;
    }
    staleFits = (stale & mask) == answer;
  }
  WriteWord(AreaOutput, ids[0], out);
  return Await(mask, answer, staleFits, stale, word);
}

// Polls the input word every millisecond until (word & mask) == answer. While staleFits, the
// word `stale` counts only once the input word has changed, or when it is still the same at the
// time-out; otherwise 17 once the time-out has passed.
uint32_t VXAdaC::Await(uint16_t mask, uint16_t answer, bool staleFits, uint16_t stale, uint16_t* word) {
  uint16_t in = 0;
  const bool answered = WaitForAnswer(line_timing::ReplyTimeoutMs(timeOutTimes), [&] {
    const bool read = ReadWord(AreaInput, ids[0], &in) == VX_OK;
    if (read && staleFits && in != stale) staleFits = false;
    return read && !staleFits && (in & mask) == answer;
  });
  if (!answered && !staleFits) return VX_ERR_TIMEOUT;
  *word = answered ? in : stale;
  return VX_OK;
}

}  // namespace vexa
