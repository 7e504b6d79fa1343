// The serial exports.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/frame.h"
#include "vexa/sio.h"
#include "vexa/unit_exports.h"

namespace {
constexpr int kKind = VX_KIND_SIO;
// PutData and GetData write a kBefore line before the transfer and a kAfter line after it. The
// other exports write one line under one of the two.
constexpr uint32_t kBefore = logtype::kSio | logtype::kCall;  // 0x20002
constexpr uint32_t kAfter = logtype::kSio | logtype::kEnd;    // 0x20004
using vexa::ValueOf;

// Passes op to CallUnit as work on the serial unit numbered unit, typed as VXSio.
template <class Op>
uint32_t Call(int unit, Op&& op) {
  return vexa::CallUnit<vexa::VXSio>(kKind, unit, op);
}

// A 1-based channel number as the class's 0-based one; numbers that have none (0, negative,
// the lowest int) give -1, which the class refuses as out of range.
int ChannelIndex(int ch) { return ch >= 1 ? ch - 1 : -1; }
}  // namespace

extern "C" {

// Open, OpenEx and Close forward the serial kind and write no trace of their own.
VEXA_API uint32_t VX_SIO_Open(int unit) { return vexa::OpenUnit(kKind, unit); }
VEXA_API uint32_t VX_SIO_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(kKind, c); }
VEXA_API uint32_t VX_SIO_Close(int unit) { return vexa::CloseUnit(kKind, unit); }

VEXA_API uint32_t VX_SIO_Config(int unit, int ch, int32_t baud, int32_t bit, int32_t parity, int32_t stop,
                                int32_t rcvBuf, int32_t sndBuf) {
  // Every setting reaches Config exactly as given. Only the channel goes through ChannelIndex, so
  // ch 1 becomes 0.
  const uint32_t r =
      Call(unit, [&](vexa::VXSio& u) { return u.Config(ChannelIndex(ch), baud, bit, parity, stop, rcvBuf, sndBuf); });
  vexa::Log().Writef(
      kBefore, "SIO(%d) VX_SIO_Config: Ch(%d)-Boud(%xh)-Bit(%xh)-Parity(%xh)-Stop(%xh)-RcvBuf(%d)-SndBuf(%d): Ret(%xh)",
      unit, ch, baud, bit, parity, stop, rcvBuf, sndBuf, r);
  return r;
}

VEXA_API uint32_t VX_SIO_PutData(int unit, int ch, const uint8_t* data, int32_t length, int32_t* retLength,
                                 int32_t timeOut) {
  // retLength is zeroed before anything else, so it reads 0 when Send is never reached.
  if (retLength != nullptr) *retLength = 0;
  // This line is written before the send starts, so a long timeOut wait appears between it and the
  // kAfter line.
  vexa::Log().Writef(kBefore, "SIO(%d) VX_SIO_PutData: Ch(%d)-Length(%d)-TimeOut(%d)", unit, ch, length, timeOut);
  const uint32_t r = Call(unit, [&](vexa::VXSio& u) {
    // Only retLength is checked here; data, length and timeOut go to Send as given.
    return retLength != nullptr ? u.Send(ChannelIndex(ch), data, length, retLength, timeOut) : VX_ERR_RANGE;
  });
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_PutData: Ch(%d)-RetLength(%d): Ret(%xh)", unit, ch, ValueOf(retLength), r);
  return r;
}

VEXA_API uint32_t VX_SIO_GetData(int unit, int ch, uint8_t* data, int32_t length, int32_t* retLength, int32_t timeOut) {
  // Zeroed first for the same reason as in VX_SIO_PutData.
  if (retLength != nullptr) *retLength = 0;
  vexa::Log().Writef(kBefore, "SIO(%d) VX_SIO_GetData: Ch(%d)-Length(%d)-TimeOut(%d)", unit, ch, length, timeOut);
  const uint32_t r = Call(unit, [&](vexa::VXSio& u) {
    // Only retLength is checked; data and length go to Receive as given.
    return retLength != nullptr ? u.Receive(ChannelIndex(ch), data, length, retLength, timeOut) : VX_ERR_RANGE;
  });
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_GetData: Ch(%d)-RetLength(%d): Ret(%xh)", unit, ch, ValueOf(retLength), r);
  return r;
}

VEXA_API uint32_t VX_SIO_ClearError(int unit, int ch) {
  // Channel errors are cleared through ClearError, with ch converted to 0-based.
  const uint32_t r = Call(unit, [&](vexa::VXSio& u) { return u.ClearError(ChannelIndex(ch)); });
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_ClearError: Ch(%d): Ret(%xh)", unit, ch, r);
  return r;
}

VEXA_API uint32_t VX_SIO_CheckBuffer(int unit, int ch, int32_t* size) {
  // *size is zeroed first, so it reads 0 when CheckBuffer is never reached.
  if (size != nullptr) *size = 0;
  const uint32_t r = Call(
      unit, [&](vexa::VXSio& u) { return size != nullptr ? u.CheckBuffer(ChannelIndex(ch), size) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_CheckBuffer: Ch(%d)-Size(%d): Ret(%xh)", unit, ch, ValueOf(size), r);
  return r;
}

VEXA_API uint32_t VX_SIO_ClearBuffer(int unit, int ch) {
  // The channel's buffer is cleared through ClearBuffer.
  const uint32_t r = Call(unit, [&](vexa::VXSio& u) { return u.ClearBuffer(ChannelIndex(ch)); });
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_ClearBuffer: Ch(%d): Ret(%xh)", unit, ch, r);
  return r;
}

VEXA_API uint32_t VX_SIO_GetCondition(int unit, uint32_t* condition) {
  const uint32_t r =
      Call(unit, [&](vexa::VXSio& u) { return condition != nullptr ? u.GetCondition(condition) : VX_ERR_RANGE; });
  vexa::Log().Writef(kBefore, "SIO(%d) VX_SIO_GetCondition: Condition(%xh): Ret(%xh)", unit, ValueOf(condition), r);
  return r;
}

}  // extern "C"
