// The analog and multiplexed-analog exports. Their unit classes are not part of this build yet:
// the exports validate, answer with the registry's code and write their trace lines.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
constexpr uint32_t kAda = logtype::kAda | logtype::kCall;    // 0x4002
constexpr uint32_t kAdac = logtype::kAdac | logtype::kCall;  // 0x40002
uint32_t Ada(int unit) { return vexa::CallUnbuiltKind(VX_KIND_ADA, unit); }
uint32_t Adac(int unit) { return vexa::CallUnbuiltKind(VX_KIND_ADAC, unit); }
}  // namespace

extern "C" {

VEXA_API uint32_t VX_ADA_Open(int unit) { return vexa::OpenUnit(VX_KIND_ADA, unit); }
VEXA_API uint32_t VX_ADA_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(VX_KIND_ADA, c); }
VEXA_API uint32_t VX_ADA_Close(int unit) { return vexa::CloseUnit(VX_KIND_ADA, unit); }

VEXA_API uint32_t VX_ADA_InValue(int unit, int ch, int* value) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InValue: Ch(%d)-InValue(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(value), r);
  return r;
}
VEXA_API uint32_t VX_ADA_InValueFull(int unit, int ch, uint16_t* data) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InValueFull: Ch(%d)-InData(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(data),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADA_OutValue(int unit, int ch, int value) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_OutValue: Ch(%d)-OutValue(%xh): Ret(%xh)", unit, ch, value, r);
  return r;
}
VEXA_API uint32_t VX_ADA_OutValueFull(int unit, int ch, int data) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_OutValueFull: Ch(%d)-OutData(%xh): Ret(%xh)", unit, ch,
                     static_cast<uint16_t>(data), r);
  return r;
}
VEXA_API uint32_t VX_ADA_InOValue(int unit, int ch, int* value) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InOValue: Ch(%d)-InValue(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(value), r);
  return r;
}
VEXA_API uint32_t VX_ADA_InOValueFull(int unit, int ch, uint16_t* data) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InOValueFull: Ch(%d)-InData(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(data),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADA_SetFilter(int unit, int ch, int filter, int maxMin, int sample) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_SetFilter: Ch(%d)-Filter(%xh)-MaxMin(%xh)-Sample(%d): Ret(%xh)", unit, ch,
                     filter, maxMin, sample, r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetFilter(int unit, int ch, int* filter, int* maxMin, int* sample) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetFilter: Ch(%d)-Filter(%xh)-MaxMin(%xh)-Sample(%d): Ret(%xh)", unit, ch,
                     vexa::ValueOf(filter), vexa::ValueOf(maxMin), vexa::ValueOf(sample), r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetInRange(int unit, int ch, int* range) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetInRange: Ch(%d)-Range(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(range), r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetOutRange(int unit, int ch, int* range) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetOutRange: Ch(%d)-Range(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(range),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetVersion(int unit, int* version) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetVersion: Ch(%d)-Version(%xh): Ret(%xh)", unit, 1, vexa::ValueOf(version),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADA_PutCmd(int unit, int ch, int cmd, int para, uint16_t* retData) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_PutCmd: Ch(%d)-Cmd(%xh)-Para(%xh)-RetData(%xh): Ret(%xh)", unit, ch,
                     static_cast<uint16_t>(cmd), static_cast<uint16_t>(para), vexa::ValueOf(retData), r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetCondition(int unit, uint32_t* condition) {
  const uint32_t r = Ada(unit);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetCondition: Condition(%xh): Ret(%xh)", unit, vexa::ValueOf(condition), r);
  return r;
}

VEXA_API uint32_t VX_ADAC_Open(int unit) { return vexa::OpenUnit(VX_KIND_ADAC, unit); }
VEXA_API uint32_t VX_ADAC_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(VX_KIND_ADAC, c); }
VEXA_API uint32_t VX_ADAC_Close(int unit) { return vexa::CloseUnit(VX_KIND_ADAC, unit); }

VEXA_API uint32_t VX_ADAC_InValue(int unit, int ch, int* value) {
  const uint32_t r = Adac(unit);
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_InValue: Ch(%d)-InValue(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(value),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADAC_OutValue(int unit, int ch, int value) {
  const uint32_t r = Adac(unit);
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_OutValue: Ch(%d)-OutValue(%xh): Ret(%xh)", unit, ch,
                     static_cast<uint16_t>(value), r);
  return r;
}
VEXA_API uint32_t VX_ADAC_SetFilter(int unit, int ch, int filter) {
  const uint32_t r = Adac(unit);
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_SetFilter: Ch(%d)-Filter(%xh): Ret(%xh)", unit, ch, filter, r);
  return r;
}
VEXA_API uint32_t VX_ADAC_GetCondition(int unit, uint32_t* condition) {
  const uint32_t r = Adac(unit);
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_GetCondition: Condition(%xh): Ret(%xh)", unit, vexa::ValueOf(condition),
                     r);
  return r;
}

}  // extern "C"
