// The digital I/O exports.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/dio.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
constexpr int kKind = VX_KIND_DIO;
// Tags every digital I/O trace line from these exports.
constexpr uint32_t kTrace = logtype::kDio | logtype::kCall;  // 0x2002

template <class Op>
uint32_t Call(int unit, Op&& op) {
  return vexa::CallUnit<vexa::VXDio>(kKind, unit, op);
}

// The reads of the input word and of the output word as the unit last got it: the same checks
// and the same trace line, under the export's name.
uint32_t ReadWord(const char* name, int unit, uint16_t* data, uint32_t (vexa::VXDio::*read)(uint16_t*)) {
  // A null data gives VX_ERR_RANGE. Otherwise the member pointer picks which VXDio read fills it.
  // The trace line prints 0 for a null pointer.
  const uint32_t r = Call(unit, [&](vexa::VXDio& u) { return data ? (u.*read)(data) : VX_ERR_RANGE; });
  vexa::Log().Writef(kTrace, "DIO(%d) %s: InData(%xh): Ret(%xh)", unit, name, data ? *data : 0u, r);
  return r;
}

uint32_t ReadBit(const char* name, int unit, int bitNo, int* bit, uint32_t (vexa::VXDio::*read)(int, int*)) {
  // Works like ReadWord for one bit. bitNo is passed unchanged to the chosen member, and a null
  // bit gives VX_ERR_RANGE.
  const uint32_t r = Call(unit, [&](vexa::VXDio& u) { return bit ? (u.*read)(bitNo, bit) : VX_ERR_RANGE; });
  vexa::Log().Writef(kTrace, "DIO(%d) %s: BitNo(%xh)-InBit(%xh): Ret(%xh)", unit, name, bitNo, bit ? *bit : 0, r);
  return r;
}
}  // namespace

extern "C" {

// Open, OpenEx and Close forward the digital kind and write no trace of their own.
VEXA_API uint32_t VX_DIO_Open(int unit) { return vexa::OpenUnit(kKind, unit); }
VEXA_API uint32_t VX_DIO_OpenEx(const UnitConfig* config) { return vexa::OpenUnitEx(kKind, config); }
VEXA_API uint32_t VX_DIO_Close(int unit) { return vexa::CloseUnit(kKind, unit); }

VEXA_API uint32_t VX_DIO_InData(int unit, uint16_t* data) {
  // Reads the input word through VXDio::InData.
  return ReadWord("VX_DIO_InData", unit, data, &vexa::VXDio::InData);
}

VEXA_API uint32_t VX_DIO_InDataBit(int unit, int bitNo, int* bit) {
  // Reads one input bit through VXDio::InDataBit.
  return ReadBit("VX_DIO_InDataBit", unit, bitNo, bit, &vexa::VXDio::InDataBit);
}

VEXA_API uint32_t VX_DIO_OutData(int unit, int data) {
  // Only the low 16 bits of data are written, so 0x1FFFF goes out as 0xFFFF; the trace line shows
  // that word.
  const uint16_t word = static_cast<uint16_t>(data);
  const uint32_t r = Call(unit, [&](vexa::VXDio& u) { return u.OutData(word); });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_OutData: OutData(%xh): Ret(%xh)", unit, word, r);
  return r;
}

VEXA_API uint32_t VX_DIO_OutDataBit(int unit, int bitNo, int bit) {
  // bit is passed to OutDataBit as the caller's int, with no masking here.
  const uint32_t r = Call(unit, [&](vexa::VXDio& u) { return u.OutDataBit(bitNo, bit); });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_OutDataBit: BitNo(%xh)-OutBit(%xh): Ret(%xh)", unit, bitNo, bit, r);
  return r;
}

VEXA_API uint32_t VX_DIO_InOData(int unit, uint16_t* data) {
  // Reads the output word as the unit last got it, through InOData.
  return ReadWord("VX_DIO_InOData", unit, data, &vexa::VXDio::InOData);
}

VEXA_API uint32_t VX_DIO_InODataBit(int unit, int bitNo, int* bit) {
  // Reads one output bit back through InODataBit.
  return ReadBit("VX_DIO_InODataBit", unit, bitNo, bit, &vexa::VXDio::InODataBit);
}

VEXA_API uint32_t VX_DIO_GetCondition(int unit, uint32_t* condition) {
  // A null condition gives VX_ERR_RANGE, and the trace line then prints 0.
  const uint32_t r = Call(unit, [&](vexa::VXDio& u) { return condition ? u.GetCondition(condition) : VX_ERR_RANGE; });
  vexa::Log().Writef(kTrace, "DIO(%d) VX_DIO_GetCondition: Condition(%xh): Ret(%xh)", unit, condition ? *condition : 0u,
                     r);
  return r;
}

}  // extern "C"
