#include "vexa/axsa.h"

#include <cstdio>
#include <new>

#include "support/line_timing.h"
#include "support/logfile.h"
#include "support/mapfile.h"
#include "support/platform/clock.h"
#include "support/platform/named_semaphore.h"
#include "support/smphctrl.h"
#include "vexa/frame.h"
#include "vexa/reply_wait.h"

namespace vexa {

namespace {
constexpr uint32_t kStep = logtype::kAxis | logtype::kStep;          // 0x8008
constexpr uint32_t kFail = logtype::kAxis | logtype::kFail;          // 0x8001
constexpr uint32_t kProtocol = logtype::kAxis | logtype::kProtocol;  // 0x8010

// The JNo's lock for one operation. The lock's taker is the process: when it dies holding the
// lock, the next waiter takes it over (platform::NamedSemaphore), so no wait here is for ever.
class JnoLock {
 public:
  explicit JnoLock(SmphCtrl& lock) : m_lock(lock) { m_lock.Lock(platform::kInfinite); }
  ~JnoLock() { m_lock.Unlock(); }
  JnoLock(const JnoLock&) = delete;
  JnoLock& operator=(const JnoLock&) = delete;

 private:
  SmphCtrl& m_lock;
};

// The commands whose reply carries pair code 0 instead of the command's.
bool RepliesWithPairZero(int32_t cmd, uint16_t func) {
  const bool readChar = (cmd >= 0x21 && cmd <= 0x24) || cmd == 0x2F || (cmd >= 0x3C && cmd <= 0x3F) ||
                        (cmd >= 0x4C && cmd <= 0x4F) || cmd == 0x7D;
  return (readChar && func < 28) || (cmd == 0x46 && func == 3);
}

// The command word of PutForm and PutCommandEx: command character, function in bits 8..12.
uint16_t FormWord(int32_t cmd, uint16_t func) {
  return static_cast<uint16_t>(static_cast<uint32_t>(cmd) | static_cast<uint32_t>(func & 0x1F) << 8);
}

int PairOf(uint16_t word) { return word >> 14; }
}  // namespace

VXAxsA::~VXAxsA() { Destroy(); }

bool VXAxsA::CheckInfo() {
  if (!VXSatellite::CheckInfo()) return false;
  m_jnoCount = idCount / 3;
  Log().Writef(kStep, "%s: CheckInfo: MaxJNo(%d)", name, m_jnoCount);
  return m_jnoCount > 0;
}

int VXAxsA::Create() {
  if (!CheckInfo()) return VX_ERR_NO_UNIT;
  if (!m_jnoLocks.Create(name, m_jnoCount, kStep, kFail, {"%sSmph%02d", "", "JNo", "DestorySemaphore"}))
    return VX_ERR_CREATE;
  char mapName[300];
  std::snprintf(mapName, sizeof mapName, "%sPairMap", name);
  const int32_t size = 4 * m_jnoCount;
  m_pairMap = new (std::nothrow) MapFile();
  // A mapping another process made for fewer JNos (another ID list under the same unit name)
  // cannot hold this unit's pair codes: refused like one that cannot be made.
  if (m_pairMap == nullptr || !m_pairMap->Open(mapName, size) || m_pairMap->Size() < size) {
    Log().Writef(kFail, "%s: CreateMap: NG: Name(%s)-Size(%d)", name, mapName, size);
    delete m_pairMap;
    m_pairMap = nullptr;
    return VX_ERR_MAP;
  }
  m_pairCode = static_cast<int32_t*>(m_pairMap->View());
  Log().Writef(kStep, "%s: CreateMap: OK: Name(%s)-Size(%d)", name, mapName, size);
  return VX_OK;
}

void VXAxsA::Destroy() {
  if (m_pairMap != nullptr) {
    Log().Writef(kStep, "%s: DestoryMap", name);
    m_pairMap->Close();
    delete m_pairMap;
    m_pairMap = nullptr;
    m_pairCode = nullptr;
  }
  m_jnoLocks.Destroy(name, kStep);
}

void VXAxsA::WriteCommand(int j, uint16_t cmdWord, uint16_t word1, uint16_t word2) {
  // 0 (no command yet) and 3 go on to 1; a value that is none of 0..3 starts again at 1 too.
  const auto next = [](int32_t code) { return code == 1 || code == 2 ? code + 1 : 1; };
  int32_t pair = next(m_pairCode[j]);
  // The unit takes a command only when its pair code changes, and a reply is matched by its
  // pair code: a code equal to the one in the unit's command word or in its reply would be
  // ignored, or answered at once by an old reply. That happens after a process died between
  // advancing the table and writing its command, and when the table starts from 0 again while
  // the unit still holds the last process's command. Such a code is skipped; in the plain
  // sequence (the last command's code in both words) the next code never is.
  uint16_t unitCommand = 0, unitReply = 0;
  ReadWord(AreaOutput, ids[3 * j], &unitCommand);
  ReadWord(AreaInput, ids[3 * j], &unitReply);
  for (int k = 0; k < 2 && (pair == PairOf(unitCommand) || pair == (unitReply >> 2 & 3)); ++k) pair = next(pair);
  m_pairCode[j] = pair;
  Log().Writef(kProtocol, "%s: putCommand: Create Pair Code: JNo(%d)-Pair(%d)", name, j + 1, pair);
  const uint16_t p = static_cast<uint16_t>(pair << 14);
  cmdWord = static_cast<uint16_t>(cmdWord | p);
  word1 = static_cast<uint16_t>(word1 | p);
  word2 = static_cast<uint16_t>(word2 | p);
  Log().Writef(kProtocol, "%s: putCommand: Create Command Parameter: JNo(%d)-Cmd(%xh)-Param1(%xh)-Param2(%xh)", name,
               j + 1, cmdWord, word1, word2);
  // The command word last: the unit never sees a new command word with old parameters.
  WriteWord(AreaOutput, ids[3 * j + 1], word1);
  WriteWord(AreaOutput, ids[3 * j + 2], word2);
  WriteWord(AreaOutput, ids[3 * j], cmdWord);
}

uint32_t VXAxsA::ReadReply(int j, int expected, uint16_t* status) {
  uint16_t word = 0;
  const bool read = ReadWord(AreaInput, ids[3 * j], &word) == VX_OK;
  if (read && (word >> 2 & 3) == expected) {
    *status = word;
    Log().Writef(kProtocol, "%s: getReply: OK: JNo(%d)-Pair(%d)-Status(%xh)", name, j + 1, expected, word);
    return VX_OK;
  }
  Log().Writef(kProtocol, "%s: getReply: NG: JNo(%d)-Pair(%d)-Status(%xh)", name, j + 1, expected, *status);
  return VX_ERR_PAIR_CODE;
}

uint32_t VXAxsA::ReadData(int j, int expected, int32_t* data) {
  uint16_t high = 0, low = 0;
  const bool read =
      ReadWord(AreaInput, ids[3 * j + 1], &high) == VX_OK && ReadWord(AreaInput, ids[3 * j + 2], &low) == VX_OK;
  const bool match =
      read && (expected != 0 ? PairOf(high) == expected && PairOf(low) == expected : PairOf(high) == PairOf(low));
  if (!match) {
    Log().Writef(kProtocol, "%s: getData: NG: JNo(%d)-Pair(%d)-High(%xh)-Low(%xh)", name, j + 1, expected, high, low);
    return VX_ERR_PAIR_CODE;
  }
  uint32_t value = static_cast<uint32_t>(high & 0x3FFF) << 14 | (low & 0x3FFF);
  if (value & 0x08000000u) value |= 0xF0000000u;  // sign-extended from bit 27
  *data = static_cast<int32_t>(value);
  Log().Writef(kProtocol, "%s: getData: OK: JNo(%d)-Pair(%d)-High(%xh)-Low(%xh)", name, j + 1, expected, high, low);
  return VX_OK;
}

uint16_t VXAxsA::ReadComErr(int j) {
  uint16_t word = 0;
  if (ReadWord(AreaStatus, ids[3 * j], &word) != VX_OK) word = 0;
  return word;
}

uint32_t VXAxsA::PutCommand(int jno, uint16_t cmd, uint16_t para1, uint16_t para2) {
  if (!ValidJno(jno)) return VX_ERR_RANGE;
  const int j = jno - 1;
  JnoLock lock(m_jnoLocks[j]);
  Log().Writef(kStep, "%s: PutCommand: Start: JNo(%d)-Cmd(%xh)-Param1(%xh)-Param2(%xh)", name, jno, cmd, para1, para2);
  WriteCommand(j, cmd, para1, para2);
  Log().Writef(kStep, "%s: PutCommand: End: JNo(%d)", name, jno);
  return VX_OK;
}

uint32_t VXAxsA::PutForm(int jno, int32_t cmd, uint16_t func, uint16_t para) {
  if (!ValidJno(jno)) return VX_ERR_RANGE;
  const int j = jno - 1;
  JnoLock lock(m_jnoLocks[j]);
  Log().Writef(kStep, "%s: PutForm: Start: JNo(%d)-Cmd(%xh)-Func(%xh)-Para(%d)", name, jno, cmd, func, para);
  WriteCommand(j, FormWord(cmd, func), static_cast<uint16_t>(para >> 14), static_cast<uint16_t>(para & 0x3FFF));
  Log().Writef(kStep, "%s: PutFrom: End: JNo(%d)", name, jno);
  return VX_OK;
}

uint32_t VXAxsA::PutCommandEx(int jno, int32_t cmd, uint16_t func, int32_t para, uint16_t* status, int32_t* jdata) {
  if (!ValidJno(jno)) return VX_ERR_RANGE;
  const int j = jno - 1;
  JnoLock lock(m_jnoLocks[j]);
  Log().Writef(kStep, "%s: PutCommandEx: Start: JNo(%d)-Cmd(%xh)-Para1(%xh)-Para2(%d)", name, jno, cmd, func, para);
  WriteCommand(j, FormWord(cmd, func), static_cast<uint16_t>((para >> 14) & 0x3FFF),
               static_cast<uint16_t>(para & 0x3FFF));
  const int expected = RepliesWithPairZero(cmd, func) ? 0 : m_pairCode[j];
  // The caller's variables change only with the whole reply in hand.
  uint16_t replyStatus = 0;
  int32_t replyData = 0;
  if (!WaitForAnswer(line_timing::ReplyTimeoutMs(timeOutTimes), [&] {
        return ReadReply(j, expected, &replyStatus) == VX_OK && ReadData(j, expected, &replyData) == VX_OK;
      })) {
    Log().Writef(kStep, "%s: PutCommandEx: End: TimeOut: JNo(%d)", name, jno);
    return VX_ERR_TIMEOUT;
  }
  *status = replyStatus;
  *jdata = replyData;
  Log().Writef(kProtocol, "%s: PutCommandEx: End: Reply: JNo(%d)-Status(%xh)-JData(%d)", name, jno, replyStatus,
               replyData);
  return VX_OK;
}

uint32_t VXAxsA::GetAnswer(int jno, uint16_t* status, uint16_t* comErr) {
  if (!ValidJno(jno)) return VX_ERR_RANGE;
  const int j = jno - 1;
  JnoLock lock(m_jnoLocks[j]);
  Log().Writef(kStep, "%s: GetAnswer: Start: JNo(%d)", name, jno);
  *comErr = ReadComErr(j);
  const uint32_t result = ReadReply(j, m_pairCode[j], status);
  Log().Writef(kStep, "%s: GetAnswer: End: JNo(%d)-Status(%xh)-ComErr(%xh)", name, jno, *status, *comErr);
  return result;
}

uint32_t VXAxsA::GetAnswerWith(int jno, uint16_t* status, int32_t* jdata, uint16_t* comErr) {
  if (!ValidJno(jno)) return VX_ERR_RANGE;
  const int j = jno - 1;
  JnoLock lock(m_jnoLocks[j]);
  Log().Writef(kStep, "%s: GetAnswerWith: Start: JNo(%d)", name, jno);
  *comErr = ReadComErr(j);
  uint32_t result = ReadReply(j, m_pairCode[j], status);
  if (result == VX_OK) result = ReadData(j, m_pairCode[j], jdata);
  Log().Writef(kStep, "%s: GetAnswer: End: JNo(%d)-Status(%xh)-JData(%ld)-ComErr(%xh)", name, jno, *status,
               static_cast<long>(*jdata), *comErr);
  return result;
}

uint32_t VXAxsA::GetStatus(int jno, uint16_t* status, int32_t* jdata) {
  if (!ValidJno(jno)) return VX_ERR_RANGE;
  const int j = jno - 1;
  JnoLock lock(m_jnoLocks[j]);
  Log().Writef(kStep, "%s: GetStatus: Start: JNo(%d)", name, jno);
  const bool statusMatched = ReadReply(j, 0, status) == VX_OK;
  const bool dataMatched = ReadData(j, 0, jdata) == VX_OK;
  const uint32_t result = statusMatched && dataMatched ? VX_OK
                          : statusMatched              ? VX_ERR_DATA_MISMATCH
                          : dataMatched                ? VX_ERR_STATUS_MISMATCH
                                                       : VX_ERR_PAIR_CODE;
  Log().Writef(kStep, "%s: GetAnswer: End: JNo(%d)-Status(%xh)-JData(%ld)-Ret(%xh)", name, jno, *status,
               static_cast<long>(*jdata), result);
  return result;
}

uint32_t VXAxsA::GetCondition(uint32_t* condition) { return ReadCondition(3 * m_jnoCount, condition); }

}  // namespace vexa
