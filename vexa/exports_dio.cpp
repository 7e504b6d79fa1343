// The digital I/O exports.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/dio.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
constexpr int kKind = VX_KIND_DIO;
constexpr uint32_t kTrace = vexa::kCatDio | vexa::kKindCall;  // 0x2002

template <class Op>
uint32_t Call(int unit, Op&& op) {
  return vexa::CallUnit<VXDio>(kKind, unit, op);
}
}  // namespace

extern "C" {

VEXA_API uint32_t VX_DIO_Open(int unit) { return vexa::OpenUnit(kKind, unit); }
VEXA_API uint32_t VX_DIO_OpenEx(const UnitConfig* config) { return vexa::OpenUnitEx(kKind, config); }
VEXA_API uint32_t VX_DIO_Close(int unit) { return vexa::CloseUnit(kKind, unit); }

VEXA_API uint32_t VX_DIO_InData(int unit, uint16_t* data) {
  const uint32_t r = Call(unit, [&](VXDio& u) { return data ? u.InData(data) : 3u; });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_InData: InData(%xh): Ret(%xh)", unit,
                     data ? *data : 0u, r);
  return r;
}

VEXA_API uint32_t VX_DIO_InDataBit(int unit, int bitNo, int* bit) {
  const uint32_t r = Call(unit, [&](VXDio& u) { return bit ? u.InDataBit(bitNo, bit) : 3u; });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_InDataBit: BitNo(%xh)-InBit(%xh): Ret(%xh)", unit,
                     bitNo, bit ? *bit : 0, r);
  return r;
}

VEXA_API uint32_t VX_DIO_OutData(int unit, int data) {
  const uint16_t word = static_cast<uint16_t>(data);
  const uint32_t r = Call(unit, [&](VXDio& u) { return u.OutData(word); });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_OutData: OutData(%xh): Ret(%xh)", unit, word, r);
  return r;
}

VEXA_API uint32_t VX_DIO_OutDataBit(int unit, int bitNo, int bit) {
  const uint32_t r = Call(unit, [&](VXDio& u) { return u.OutDataBit(bitNo, bit); });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_OutDataBit: BitNo(%xh)-OutBit(%xh): Ret(%xh)", unit,
                     bitNo, bit, r);
  return r;
}

VEXA_API uint32_t VX_DIO_InOData(int unit, uint16_t* data) {
  const uint32_t r = Call(unit, [&](VXDio& u) { return data ? u.InOData(data) : 3u; });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_InOData: InData(%xh): Ret(%xh)", unit,
                     data ? *data : 0u, r);
  return r;
}

VEXA_API uint32_t VX_DIO_InODataBit(int unit, int bitNo, int* bit) {
  const uint32_t r = Call(unit, [&](VXDio& u) { return bit ? u.InODataBit(bitNo, bit) : 3u; });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_InODataBit: BitNo(%xh)-InBit(%xh): Ret(%xh)", unit,
                     bitNo, bit ? *bit : 0, r);
  return r;
}

VEXA_API uint32_t VX_DIO_GetCondition(int unit, uint32_t* condition) {
  const uint32_t r =
      Call(unit, [&](VXDio& u) { return condition ? u.GetCondition(condition) : 3u; });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_GetCondition: Condition(%xh): Ret(%xh)", unit,
                     condition ? *condition : 0u, r);
  return r;
}

}  // extern "C"
