// Serial unit: byte streams over channels of four consecutive IDs of the unit: three data words
// carrying up to 6 bytes per frame in each direction, and the control word (out) paired with the
// status word (in) through which both sides hand each frame over.
//
// Sending: PutData cuts the bytes into frames (count in control bits 8..10, send request 0x8000,
// the unit answers with send acknowledge 0x8000 or send error 0x1000). Receiving: one receive
// thread per channel and process, started by the channel's first Config, takes every frame the
// unit offers (data ready 0x4000, answered with receive acknowledge 0x4000) into the channel's
// receive FIFO, shared by every process that opens the unit; GetData reads from it. The receive
// threads of all processes take turns under one named lock per channel, so each frame is taken
// and acknowledged once.
#pragma once

#include <atomic>
#include <cstdint>

#include "vexa/channel_locks.h"
#include "vexa/satellite.h"

class FifoCtrl;
class ShareFifo;
class SmphCtrl;
class ThrdCtrl;

namespace vexa {

class VXSio : public VXSatellite {
 public:
  explicit VXSio(const UnitConfig& config) : VXSatellite(config) {}
  // Stops and joins the receive threads like Close: none may run library code after unload.
  ~VXSio() override;

  // 9 when CheckInfo fails; 6 when a lock cannot be made; 0x30 when a receive FIFO cannot be
  // made; 5 when a receive thread cannot be made.
  int Create() override;
  // Ends every call inside the unit (they see `closing` and answer 0x11), joins the receive
  // threads, then releases the FIFOs and locks. Safe to call again.
  void Destroy() override;
  // The base check, then channelCount = idCount / 4, which must be at least 1.
  bool CheckInfo() override;

  // Channels are 0-based here; every operation gives 3 for a channel outside 0..channelCount-1.
  // RcvBuf and SndBuf are limited to 4096..40960.
  uint32_t Config(int ch, int32_t baud, int32_t bit, int32_t parity, int32_t stop, int32_t rcvBuf, int32_t sndBuf);
  uint32_t ClearError(int ch);
  // Sends all `length` bytes (a block longer than the send FIFO goes in FIFO-sized pieces).
  // *retLength: the bytes of the frames the unit acknowledged. 0x10 send error, 0x11 time-out
  // or closing, 0x20 a frame not acknowledged within timeOutTimes × 100 ms.
  uint32_t Send(int ch, const uint8_t* data, int32_t length, int32_t* retLength, int32_t timeOut);
  // Waits for `length` bytes in the receive FIFO, then takes up to `length` (also after an
  // error or time-out: what has arrived). 0x10 receive error, 0x11 time-out or closing.
  uint32_t Receive(int ch, uint8_t* data, int32_t length, int32_t* retLength, int32_t timeOut);
  uint32_t CheckBuffer(int ch, int32_t* size);
  uint32_t ClearBuffer(int ch);
  // OR of the status words of the first 4 × channelCount IDs; takes no lock.
  uint32_t GetCondition(uint32_t* condition);

  int channelCount = 0;

 private:
  struct ThreadParam {
    int32_t channel;
    VXSio* unit;
  };
  // Counts a call inside the unit for the time of its scope, so Destroy can wait for its end.
  class Call {
   public:
    explicit Call(VXSio& u) : m_unit(u) { m_unit.m_calls.fetch_add(1, std::memory_order_acq_rel); }
    ~Call() { m_unit.m_calls.fetch_sub(1, std::memory_order_acq_rel); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    VXSio& m_unit;
  };

  class ControlHeld;

  static uint32_t VXSioRcvProc(void* parameter);
  void LoopRcv(int ch);
  void ReceiveFrame(int ch);
  void FinishFrame(int ch);
  void RepairControl(int ch);
  uint32_t WaitRcv(int ch);
  // 1 acknowledged (*sent = the frame's bytes), 3 send error, 4 no acknowledge.
  int SendFrame(int ch, int32_t* sent);
  int WaitSnd(int ch);
  // Sends what the send FIFO holds; adds the acknowledged bytes to *sent.
  uint32_t SendFifo(int ch, uint32_t start, int32_t timeOut, int32_t* sent);

  // Takes a lock another caller may hold for long (a GetData without time limit in another
  // process), looking at `closing` every few milliseconds; false when the unit is closing.
  bool TakeUnlessClosing(SmphCtrl& lock);
  bool ValidChannel(int ch) const { return ch >= 0 && ch < channelCount; }
  bool Closing() const { return m_closing.load(std::memory_order_acquire) != 0; }
  int CtrlId(int ch) const { return ids[4 * ch + 3]; }
  // The status word; 0 (no bit set) when it cannot be read.
  uint16_t Status(int ch);
  // control = (control AND keep) OR set, under the channel's control lock; returns the word written.
  uint16_t ChangeControl(int ch, uint16_t keep, uint16_t set);
  uint16_t ChangeControlLocked(int ch, uint16_t keep, uint16_t set);

  std::atomic<int32_t> m_closing{0};
  std::atomic<int32_t> m_calls{0};
  std::atomic<int32_t>* m_rcvError = nullptr;  // [channelCount]
  ShareFifo* m_rcvFifo = nullptr;              // [channelCount]
  FifoCtrl* m_sndFifo = nullptr;               // [channelCount]
  ChannelLocks m_rcvLocks;                     // "<name>RcvSmph<c>"
  ChannelLocks m_rcvThreadLocks;               // "<name>RcvThrdSmph<c>"
  ChannelLocks m_sndLocks;                     // "<name>SndSmph<c>"
  ChannelLocks m_ctrlLocks;                    // "<name>Smph<c>"
  ThrdCtrl* m_rcvThreads = nullptr;            // [channelCount]
  ThreadParam* m_threadParams = nullptr;       // [channelCount]
};

}  // namespace vexa
