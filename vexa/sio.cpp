#include "vexa/sio.h"

#include <cstdio>
#include <new>

#include "support/fifo.h"
#include "support/line_timing.h"
#include "support/logfile.h"
#include "support/platform/clock.h"
#include "support/platform/process.h"
#include "support/smphctrl.h"
#include "support/thrdctrl.h"
#include "support/wire/sio_bits.h"
#include "vexa/frame.h"
#include "vexa/reply_wait.h"

namespace vexa {

namespace {
constexpr uint32_t kStep = logtype::kSio | logtype::kStep;          // 0x20008
constexpr uint32_t kFail = logtype::kSio | logtype::kFail;          // 0x20001
constexpr uint32_t kProtocol = logtype::kSio | logtype::kProtocol;  // 0x20010
constexpr uint32_t kSerial = logtype::kSio | logtype::kSerial;      // 0x20020

constexpr int32_t kMinBuffer = 4096;
constexpr int32_t kMaxBuffer = 40960;
constexpr int kFrameBytes = wire::sio::kFrameBytes;

// Control word bits (support/wire/sio_bits.h).
constexpr uint16_t kConfigBits = wire::sio::kConfigBits;
constexpr uint16_t kStrobes = wire::sio::kConfigStrobe | wire::sio::kErrorReset;
constexpr uint16_t kErrorReset = wire::sio::kErrorReset;
constexpr uint16_t kCountBits = wire::sio::kSendCountBits;
constexpr uint16_t kRcvAck = wire::sio::kReceiveAck;
constexpr uint16_t kSndRequest = wire::sio::kSendRequest;
// Status word bits.
constexpr uint16_t kRcvErrorBit = wire::sio::kReceiveError;
constexpr uint16_t kSndErrorBit = wire::sio::kSendError;
constexpr uint16_t kDataReady = wire::sio::kDataReady;
constexpr uint16_t kSndAck = wire::sio::kSendAck;

// Results of one frame's handshake.
constexpr int kFrameOk = 1;
constexpr int kFrameError = 3;
constexpr int kFrameNoAck = 4;

// A receive thread waits this long at most for its turn, then looks at its stop request and
// `closing` again, so it always ends soon after Destroy asks (a lock held by a dead process is
// taken over by the semaphore itself).
constexpr uint32_t kTurnWaitMs = 10;

// The waits of the line's TimeOutTimes factor (taken in 0..100 as everywhere).
uint32_t Factor(int timeOutTimes) { return static_cast<uint32_t>(line_timing::EffectiveTimeOutTimes(timeOutTimes)); }
uint32_t AckTimeoutMs(int t) { return Factor(t) * 100; }  // send and receive acknowledge waits
uint32_t StrobeMs(int t) { return Factor(t) * 10; }       // each half of a strobe pulse

int32_t Limit(int32_t size) { return size < kMinBuffer ? kMinBuffer : size > kMaxBuffer ? kMaxBuffer : size; }
bool Expired(uint32_t start, int32_t timeOut) {
  return timeOut != 0 && platform::TimeGetTime() - start > static_cast<uint32_t>(timeOut);
}

// Releases a lock taken before at the end of a scope.
class Unlocker {
 public:
  explicit Unlocker(SmphCtrl& s) : m_smph(s) {}
  ~Unlocker() { m_smph.Unlock(); }
  Unlocker(const Unlocker&) = delete;
  Unlocker& operator=(const Unlocker&) = delete;

 private:
  SmphCtrl& m_smph;
};

}  // namespace

// Holds a channel's control lock for a scope. Taken over from a process that died holding it,
// the control word and the receive FIFO are first repaired (RepairControl).
class VXSio::ControlHeld : public Unlocker {
 public:
  ControlHeld(VXSio& unit, int ch) : Unlocker(unit.m_ctrlLocks[ch]) {
    if (unit.m_ctrlLocks[ch].Lock(platform::kInfinite) == platform::kWaitAbandoned) unit.RepairControl(ch);
  }
};

VXSio::~VXSio() { Destroy(); }

bool VXSio::CheckInfo() {
  if (!VXSatellite::CheckInfo()) return false;
  channelCount = idCount / 4;
  Log().Writef(kStep, "%s: CheckInfo: MaxChan(%d)", name, channelCount);
  return channelCount > 0;
}

int VXSio::Create() {
  if (!CheckInfo()) return VX_ERR_NO_UNIT;
  if (!m_rcvLocks.Create(name, channelCount, kStep, kFail, {"%sRcvSmph%02d", "Receive Semaphore: "}) ||
      !m_rcvThreadLocks.Create(name, channelCount, kStep, kFail,
                               {"%sRcvThrdSmph%02d", "Receive Thread Semaphore: "}) ||
      !m_sndLocks.Create(name, channelCount, kStep, kFail, {"%sSndSmph%02d", "Send Semaphore: "}) ||
      !m_ctrlLocks.Create(name, channelCount, kStep, kFail, {"%sSmph%02d", "RW Semaphore: "}))
    return VX_ERR_CREATE;

  m_rcvError = new (std::nothrow) std::atomic<int32_t>[channelCount];
  m_rcvFifo = new (std::nothrow) ShareFifo[channelCount];
  m_sndFifo = new (std::nothrow) FifoCtrl[channelCount];
  if (m_rcvError == nullptr || m_rcvFifo == nullptr || m_sndFifo == nullptr) return VX_ERR_FIFO;
  for (int c = 0; c < channelCount; ++c) m_rcvError[c].store(0, std::memory_order_relaxed);
  for (int c = 0; c < channelCount; ++c) {
    char fifoName[300];
    std::snprintf(fifoName, sizeof fifoName, "%sRcvBuff%02d", name, c);
    if (!m_rcvFifo[c].Open(fifoName, kMinBuffer)) {
      Log().Writef(kFail, "%s: CreateBuf: Receive Buffer: NG: Ch(%d)-Size(%d)", name, c + 1, kMinBuffer);
      return VX_ERR_FIFO;
    }
    Log().Writef(kStep, "%s: CreateBuf: Receive Buffer: OK: Ch(%d)-Size(%d)", name, c + 1, kMinBuffer);
  }
  for (int c = 0; c < channelCount; ++c) {
    m_sndFifo[c].Create(kMinBuffer);
    Log().Writef(kStep, "%s: CreateBuf: Sned Buffer: OK: Ch(%d)-Size(%d)", name, c + 1, kMinBuffer);
  }

  m_rcvThreads = new (std::nothrow) ThrdCtrl[channelCount];
  m_threadParams = new (std::nothrow) ThreadParam[channelCount];
  if (m_rcvThreads == nullptr || m_threadParams == nullptr) return VX_ERR_THREAD;
  for (int c = 0; c < channelCount; ++c) {
    m_threadParams[c] = {c, this};
    if (!m_rcvThreads[c].Start(VXSioRcvProc, &m_threadParams[c], true)) {
      Log().Writef(kFail, "%s: CreateThrd: Receive Procces: NG: Ch(%d)", name, c + 1);
      return VX_ERR_THREAD;
    }
    Log().Writef(kStep, "%s: CreateThrd: Receive Procces: OK: Ch(%d)", name, c + 1);
  }
  m_closing.store(0, std::memory_order_release);
  return VX_OK;
}

void VXSio::Destroy() {
  // Calls inside the unit poll `closing` every millisecond (or end within their acknowledge
  // wait) and leave; the unit is taken apart only when none is left. At a Windows process exit
  // the threads that were inside are already gone and will never leave.
  m_closing.store(1, std::memory_order_release);
  while (m_calls.load(std::memory_order_acquire) != 0 && !platform::ProcessEnding()) platform::SleepMs(1);

  if (m_rcvThreads != nullptr) {
    // Joined on every path, the destructor's at unload included: a thread left running would
    // execute code of an unloaded library.
    for (int c = 0; c < channelCount; ++c) {
      Log().Writef(kStep, "%s: DestroyThrd: Receive Procces: Ch(%d)-fWait(%d)", name, c + 1, 1);
      m_rcvThreads[c].Stop(true);
    }
    delete[] m_rcvThreads;
    m_rcvThreads = nullptr;
  }
  delete[] m_threadParams;
  m_threadParams = nullptr;
  delete[] m_rcvError;
  m_rcvError = nullptr;
  if (m_rcvFifo != nullptr) {
    for (int c = 0; c < channelCount; ++c) {
      Log().Writef(kStep, "%s: DestroyBuf: Receive Buffer: Ch(%d)", name, c + 1);
      m_rcvFifo[c].Close();
    }
    delete[] m_rcvFifo;
    m_rcvFifo = nullptr;
  }
  if (m_sndFifo != nullptr) {
    for (int c = 0; c < channelCount; ++c) {
      Log().Writef(kStep, "%s: DestroyBuf: Sned Buffer: Ch(%d)", name, c + 1);
      m_sndFifo[c].Free();
    }
    delete[] m_sndFifo;
    m_sndFifo = nullptr;
  }
  m_rcvLocks.Destroy(name, kStep);
  m_rcvThreadLocks.Destroy(name, kStep);
  m_sndLocks.Destroy(name, kStep);
  m_ctrlLocks.Destroy(name, kStep);
}

bool VXSio::TakeUnlessClosing(SmphCtrl& lock) {
  for (;;) {
    const uint32_t r = lock.Lock(kTurnWaitMs);
    if (platform::Taken(r)) return true;
    if (Closing()) return false;
    if (r == platform::kWaitFailed) platform::SleepMs(1);
  }
}

uint16_t VXSio::Status(int ch) {
  uint16_t word = 0;
  if (ReadWord(AreaInput, CtrlId(ch), &word) != VX_OK) return 0;
  return word;
}

uint16_t VXSio::ChangeControlLocked(int ch, uint16_t keep, uint16_t set) {
  uint16_t word = 0;
  ReadWord(AreaOutput, CtrlId(ch), &word);
  word = static_cast<uint16_t>((word & keep) | set);
  WriteWord(AreaOutput, CtrlId(ch), word);
  return word;
}

uint16_t VXSio::ChangeControl(int ch, uint16_t keep, uint16_t set) {
  ControlHeld lock(*this, ch);
  return ChangeControlLocked(ch, keep, set);
}

// Only a holder of the control lock sets the strobes, and a receive thread announces a frame's
// Put in the receive FIFO only while it holds the control lock, until its acknowledge is set.
// So after a holder died: strobes still set are withdrawn (the next pulse needs a rising
// edge), and an announced frame that reached the FIFO is acknowledged, so that nobody takes it
// a second time; one that did not is still offered and is taken as usual.
void VXSio::RepairControl(int ch) {
  Log().Writef(kProtocol, "%s: RepairControl: Ch(%d)", name, ch + 1);
  ChangeControlLocked(ch, static_cast<uint16_t>(~kStrobes), 0);
  const int announced = m_rcvFifo[ch].AnnouncedPutDone();
  if (announced == 1) ChangeControlLocked(ch, 0xFFFF, kRcvAck);
  if (announced != -1) m_rcvFifo[ch].EndAnnouncement();
}

uint32_t VXSio::Config(int ch, int32_t baud, int32_t bit, int32_t parity, int32_t stop, int32_t rcvBuf,
                       int32_t sndBuf) {
  if (!ValidChannel(ch)) return VX_ERR_RANGE;
  Call call(*this);
  ControlHeld lock(*this, ch);
  Log().Writef(kStep, "%s: Config: Start: Ch(%d)-Boud(%xh)-Bit(%xh)-Pariyt(%xh)-Stop(%xh)-RcvBuf(%d)-SndBuf(%d)", name,
               ch + 1, baud, bit, parity, stop, rcvBuf, sndBuf);
  m_rcvFifo[ch].Resize(Limit(rcvBuf));
  m_sndFifo[ch].Resize(Limit(sndBuf));
  const uint16_t code = static_cast<uint16_t>((baud | bit | parity | stop) & kConfigBits);
  ChangeControlLocked(ch, static_cast<uint16_t>(~kConfigBits), static_cast<uint16_t>(code | kStrobes));
  platform::SleepMs(StrobeMs(timeOutTimes));
  ChangeControlLocked(ch, static_cast<uint16_t>(~kStrobes), 0);
  platform::SleepMs(StrobeMs(timeOutTimes));
  if (m_rcvThreads[ch].Suspended() && m_rcvThreads[ch].Resume())
    Log().Writef(kStep, "%s: Config: Thread Start: Ch(%d)", name, ch + 1);
  Log().Writef(kStep, "%s: Config: End: Ch(%d)", name, ch + 1);
  return VX_OK;
}

uint32_t VXSio::ClearError(int ch) {
  if (!ValidChannel(ch)) return VX_ERR_RANGE;
  Call call(*this);
  ControlHeld lock(*this, ch);
  Log().Writef(kStep, "%s: ClearError: Start: Ch(%d)", name, ch + 1);
  uint16_t word = ChangeControlLocked(ch, 0xFFFF, kErrorReset);
  platform::SleepMs(StrobeMs(timeOutTimes));
  Log().Writef(kProtocol, "%s: ClearError: Set DO: Ch(%d)-Ctrl(%xh)", name, ch + 1, word);
  word = ChangeControlLocked(ch, static_cast<uint16_t>(~kErrorReset), 0);
  platform::SleepMs(StrobeMs(timeOutTimes));
  Log().Writef(kProtocol, "%s: ClearError: Set DO: Ch(%d)-Ctrl(%xh)", name, ch + 1, word);
  Log().Writef(kStep, "%s: ClearError: End: Ch(%d)", name, ch + 1);
  return VX_OK;
}

// ---- Sending ----

uint32_t VXSio::Send(int ch, const uint8_t* data, int32_t length, int32_t* retLength, int32_t timeOut) {
  if (!ValidChannel(ch) || timeOut < 0 || length < 0 || (data == nullptr && length > 0)) return VX_ERR_RANGE;
  Call call(*this);
  if (!TakeUnlessClosing(m_sndLocks[ch])) return VX_ERR_TIMEOUT;
  Unlocker lock(m_sndLocks[ch]);
  Log().Writef(kStep, "%s: Send: Start: Ch(%d)-Length(%d)-TimeOut(%d)", name, ch + 1, length, timeOut);
  FifoCtrl& fifo = m_sndFifo[ch];
  ChangeControl(ch, static_cast<uint16_t>(~kSndRequest), 0);
  const uint32_t start = platform::TimeGetTime();
  uint32_t result = VX_OK;
  int32_t sent = 0;
  // The FIFO keeps only its last `capacity` bytes: a longer block goes in pieces that fit.
  for (int32_t offset = 0; offset < length && result == VX_OK;) {
    const int32_t capacity = fifo.Capacity();
    const int32_t piece = length - offset < capacity ? length - offset : capacity;
    fifo.Clear();
    fifo.Put(data + offset, piece);
    offset += piece;
    result = SendFifo(ch, start, timeOut, &sent);
  }
  fifo.Clear();
  *retLength = sent;
  Log().Writef(kStep, "%s: Send: End: Ch(%d)-Length(%d)-RetLength(%d)-TimeOut(%d): Ret(%xh)", name, ch + 1, length,
               sent, timeOut, result);
  return result;
}

uint32_t VXSio::SendFifo(int ch, uint32_t start, int32_t timeOut, int32_t* sent) {
  while (m_sndFifo[ch].Count() > 0) {
    if (Closing() || Expired(start, timeOut)) return VX_ERR_TIMEOUT;
    platform::SleepMs(1);
    // The next frame waits until the unit has withdrawn the acknowledge of the previous one.
    if (Status(ch) & kSndAck) continue;
    int32_t n = 0;
    const int r = SendFrame(ch, &n);
    if (r == kFrameError) return VX_ERR_UNIT_ERROR;
    if (r == kFrameNoAck) return VX_ERR_PAIR_CODE;
    *sent += n;
  }
  return VX_OK;
}

int VXSio::SendFrame(int ch, int32_t* sent) {
  uint8_t bytes[kFrameBytes] = {};
  const int32_t n = m_sndFifo[ch].Get(bytes, kFrameBytes);
  for (int k = 0; k < 3; ++k)
    WriteWord(AreaOutput, ids[4 * ch + k], static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8));
  ChangeControl(ch, static_cast<uint16_t>(~kCountBits), static_cast<uint16_t>(n << 8));
  ChangeControl(ch, 0xFFFF, kSndRequest);
  const int r = WaitSnd(ch);
  ChangeControl(ch, static_cast<uint16_t>(~kSndRequest), 0);
  *sent = r == kFrameOk ? n : 0;
  return r;
}

int VXSio::WaitSnd(int ch) {
  uint16_t status = 0;
  if (!WaitForAnswer(AckTimeoutMs(timeOutTimes), [&] {
        status = Status(ch);
        return (status & (kSndErrorBit | kSndAck)) != 0;
      })) {
    Log().Writef(kProtocol, "%s: waitSnd: NG: Ch(%d)", name, ch + 1);
    return kFrameNoAck;
  }
  if (status & kSndErrorBit) {
    Log().Writef(kProtocol, "%s: waitSnd: ERR: Ch(%d)", name, ch + 1);
    return kFrameError;
  }
  Log().Writef(kProtocol, "%s: waitSnd: OK: Ch(%d)", name, ch + 1);
  return kFrameOk;
}

// ---- Receiving ----

uint32_t VXSio::Receive(int ch, uint8_t* data, int32_t length, int32_t* retLength, int32_t timeOut) {
  if (!ValidChannel(ch) || timeOut < 0 || length < 0 || (data == nullptr && length > 0)) return VX_ERR_RANGE;
  Call call(*this);
  if (!TakeUnlessClosing(m_rcvLocks[ch])) return VX_ERR_TIMEOUT;
  Unlocker lock(m_rcvLocks[ch]);
  Log().Writef(kStep, "%s: Receive: Start: Ch(%d)-Length(%d)-TimeOut(%d)", name, ch + 1, length, timeOut);
  ShareFifo& fifo = m_rcvFifo[ch];
  const uint32_t start = platform::TimeGetTime();
  uint32_t result = VX_OK;
  for (;;) {
    if (fifo.Count() >= length) break;
    if (m_rcvError[ch].load(std::memory_order_acquire) != 0) {
      result = VX_ERR_UNIT_ERROR;
      break;
    }
    if (Closing() || Expired(start, timeOut)) {
      result = VX_ERR_TIMEOUT;
      break;
    }
    platform::SleepMs(1);
  }
  *retLength = fifo.Get(data, length);
  Log().Writef(kStep, "%s: Receive: End: Ch(%d)-Length(%d)-RetLength(%d)-TimeOut(%d): Ret(%xh)", name, ch + 1, length,
               *retLength, timeOut, result);
  return result;
}

uint32_t VXSio::VXSioRcvProc(void* parameter) {
  const ThreadParam* p = static_cast<const ThreadParam*>(parameter);
  VXSio& u = *p->unit;
  Log().Writef(kSerial, "%s: VXSioRcvProc: Start Thread: Ch(%d)", u.name, p->channel + 1);
  u.LoopRcv(p->channel);
  Log().Writef(kSerial, "%s: VXSioRcvProc: End Thread: Ch(%d)", u.name, p->channel + 1);
  return 0;
}

void VXSio::LoopRcv(int ch) {
  ThrdCtrl& thread = m_rcvThreads[ch];
  SmphCtrl& turn = m_rcvThreadLocks[ch];
  Log().Writef(kSerial, "%s: loopRcv: Start: Ch(%d)", name, ch + 1);
  while (!thread.StopRequested()) {
    Log().Writef(kSerial, "%s: loopRcv: Loop: Ch(%d)", name, ch + 1);
    platform::SleepMs(1);
    const uint32_t taken = turn.Lock(kTurnWaitMs);
    if (!platform::Taken(taken)) continue;  // looks at the stop request again
    if (Closing()) {
      turn.Unlock();
      break;
    }
    const uint16_t status = Status(ch);
    m_rcvError[ch].store((status & kRcvErrorBit) != 0 ? 1 : 0, std::memory_order_release);
    if (taken == platform::kWaitAbandoned) {
      FinishFrame(ch);  // a receive thread died in its turn: end the handshake it began
    } else if (status & kDataReady) {
      // The unit's words may reach the master over more than one transfer: give them time.
      platform::SleepMs(Factor(timeOutTimes) * 5);
      ReceiveFrame(ch);
    }
    turn.Unlock();
  }
  Log().Writef(kSerial, "%s: loopRcv: End: Ch(%d)", name, ch + 1);
  thread.SetEnded();
}

// The unit holds a frame's words from data ready until it sees the acknowledge; the status word
// read after the data words must still offer it with the count. The bytes reach the FIFO and
// the acknowledge is set in one hold of the control lock, with the Put announced in the FIFO
// until the acknowledge is set: a thread killed at any point leaves the frame either offered
// and not in the FIFO, or in the FIFO and acknowledged (RepairControl), never both or neither.
void VXSio::ReceiveFrame(int ch) {
  uint8_t bytes[kFrameBytes] = {};
  for (int k = 0; k < 3; ++k) {
    uint16_t word = 0;
    ReadWord(AreaInput, ids[4 * ch + k], &word);
    bytes[2 * k] = static_cast<uint8_t>(word & 0xFF);
    bytes[2 * k + 1] = static_cast<uint8_t>(word >> 8);
  }
  const uint16_t status = Status(ch);
  if ((status & kDataReady) == 0) return;  // not offered after all: looked at again next turn
  int n = (status & kCountBits) >> 8;
  if (n > kFrameBytes) n = kFrameBytes;
  {
    ControlHeld lock(*this, ch);
    uint16_t control = 0;
    ReadWord(AreaOutput, CtrlId(ch), &control);
    if ((control & kRcvAck) == 0) {  // set: a thread that died took this frame already
      // With the receive error bit set the frame is acknowledged but its bytes are dropped.
      const bool keep = m_rcvError[ch].load(std::memory_order_acquire) == 0;
      if (keep) {
        m_rcvFifo[ch].AnnouncePut();
        m_rcvFifo[ch].Put(bytes, n);
      }
      ChangeControlLocked(ch, 0xFFFF, kRcvAck);
      if (keep) m_rcvFifo[ch].EndAnnouncement();
    }
  }
  WaitRcv(ch);
  ChangeControl(ch, static_cast<uint16_t>(~kRcvAck), 0);
}

// After a receive thread died holding the turn: an acknowledge it left set (or that
// RepairControl set for it) is waited out and withdrawn, or the unit would never offer the next
// frame. A frame it had not taken is still offered and is taken in the next turn.
void VXSio::FinishFrame(int ch) {
  uint16_t control = 0;
  {
    ControlHeld lock(*this, ch);
    ReadWord(AreaOutput, CtrlId(ch), &control);
  }
  if ((control & kRcvAck) == 0) return;
  WaitRcv(ch);
  ChangeControl(ch, static_cast<uint16_t>(~kRcvAck), 0);
}

// Waits for the unit to take the acknowledge (data ready clears). Past timeOutTimes × 100 ms the
// wait is logged as NG but goes on: withdrawing the acknowledge before the unit saw it would
// leave the frame offered, and it would be taken a second time. Only closing ends it early.
uint32_t VXSio::WaitRcv(int ch) {
  const uint32_t start = platform::TimeGetTime();
  bool late = false;
  for (;;) {
    if ((Status(ch) & kDataReady) == 0) {
      Log().Writef(kProtocol, "%s: waitRcv: OK: Ch(%d)", name, ch + 1);
      return kFrameOk;
    }
    platform::SleepMs(1);
    if (!late && platform::TimeGetTime() - start > AckTimeoutMs(timeOutTimes)) {
      Log().Writef(kProtocol, "%s: waitRcv: NG: Ch(%d)", name, ch + 1);
      late = true;
    }
    if (late && (Closing() || m_rcvThreads[ch].StopRequested())) return kFrameNoAck;
  }
}

uint32_t VXSio::CheckBuffer(int ch, int32_t* size) {
  if (!ValidChannel(ch)) return VX_ERR_RANGE;
  Call call(*this);
  *size = m_rcvFifo[ch].Count();
  return VX_OK;
}

uint32_t VXSio::ClearBuffer(int ch) {
  if (!ValidChannel(ch)) return VX_ERR_RANGE;
  Call call(*this);
  m_rcvFifo[ch].Clear();
  return VX_OK;
}

uint32_t VXSio::GetCondition(uint32_t* condition) {
  Call call(*this);
  return ReadCondition(4 * channelCount, condition);
}

}  // namespace vexa
