// The serial exports. The unit class is not part of this build yet: the exports validate,
// answer with the registry's code and write their trace lines.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
constexpr uint32_t kBefore = logtype::kSio | logtype::kCall;  // 0x20002
constexpr uint32_t kAfter = logtype::kSio | logtype::kEnd;    // 0x20004
uint32_t Sio(int unit) { return vexa::CallUnbuiltKind(VX_KIND_SIO, unit); }
using vexa::ValueOf;
}  // namespace

extern "C" {

VEXA_API uint32_t VX_SIO_Open(int unit) { return vexa::OpenUnit(VX_KIND_SIO, unit); }
VEXA_API uint32_t VX_SIO_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(VX_KIND_SIO, c); }
VEXA_API uint32_t VX_SIO_Close(int unit) { return vexa::CloseUnit(VX_KIND_SIO, unit); }

VEXA_API uint32_t VX_SIO_Config(int unit, int ch, int32_t baud, int32_t bit, int32_t parity, int32_t stop,
                                int32_t rcvBuf, int32_t sndBuf) {
  const uint32_t r = Sio(unit);
  vexa::Log().Writef(
      kBefore, "SIO(%d) VX_SIO_Config: Ch(%d)-Boud(%xh)-Bit(%xh)-Parity(%xh)-Stop(%xh)-RcvBuf(%d)-SndBuf(%d): Ret(%xh)",
      unit, ch, baud, bit, parity, stop, rcvBuf, sndBuf, r);
  return r;
}

VEXA_API uint32_t VX_SIO_PutData(int unit, int ch, const uint8_t* data, int32_t length, int32_t* retLength,
                                 int32_t timeOut) {
  if (retLength != nullptr) *retLength = 0;
  vexa::Log().Writef(kBefore, "SIO(%d) VX_SIO_PutData: Ch(%d)-Length(%d)-TimeOut(%d)", unit, ch, length, timeOut);
  (void)data;
  const uint32_t r = Sio(unit);
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_PutData: Ch(%d)-RetLength(%d): Ret(%xh)", unit, ch, ValueOf(retLength), r);
  return r;
}

VEXA_API uint32_t VX_SIO_GetData(int unit, int ch, uint8_t* data, int32_t length, int32_t* retLength, int32_t timeOut) {
  if (retLength != nullptr) *retLength = 0;
  vexa::Log().Writef(kBefore, "SIO(%d) VX_SIO_GetData: Ch(%d)-Length(%d)-TimeOut(%d)", unit, ch, length, timeOut);
  (void)data;
  const uint32_t r = Sio(unit);
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_GetData: Ch(%d)-RetLength(%d): Ret(%xh)", unit, ch, ValueOf(retLength), r);
  return r;
}

VEXA_API uint32_t VX_SIO_ClearError(int unit, int ch) {
  const uint32_t r = Sio(unit);
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_ClearError: Ch(%d): Ret(%xh)", unit, ch, r);
  return r;
}

VEXA_API uint32_t VX_SIO_CheckBuffer(int unit, int ch, int32_t* size) {
  if (size != nullptr) *size = 0;
  const uint32_t r = Sio(unit);
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_CheckBuffer: Ch(%d)-Size(%d): Ret(%xh)", unit, ch, ValueOf(size), r);
  return r;
}

VEXA_API uint32_t VX_SIO_ClearBuffer(int unit, int ch) {
  const uint32_t r = Sio(unit);
  vexa::Log().Writef(kAfter, "SIO(%d) VX_SIO_ClearBuffer: Ch(%d): Ret(%xh)", unit, ch, r);
  return r;
}

VEXA_API uint32_t VX_SIO_GetCondition(int unit, uint32_t* condition) {
  const uint32_t r = Sio(unit);
  vexa::Log().Writef(kBefore, "SIO(%d) VX_SIO_GetCondition: Condition(%xh): Ret(%xh)", unit, ValueOf(condition), r);
  return r;
}

}  // extern "C"
