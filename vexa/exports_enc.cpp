// The encoder exports. The unit class is not part of this build yet: the exports validate,
// answer with the registry's code and write their trace lines.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
constexpr uint32_t kTrace = logtype::kEnc | logtype::kCall;  // 0x10002
}  // namespace

extern "C" {

VEXA_API uint32_t VX_ENC_Open(int unit) { return vexa::OpenUnit(VX_KIND_ENC, unit); }
VEXA_API uint32_t VX_ENC_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(VX_KIND_ENC, c); }
VEXA_API uint32_t VX_ENC_Close(int unit) { return vexa::CloseUnit(VX_KIND_ENC, unit); }

VEXA_API uint32_t VX_ENC_PutCmd(int unit, int ch, int cmd, int para, uint16_t* status, int* data) {
  const uint32_t r = vexa::CallUnbuiltKind(VX_KIND_ENC, unit);
  vexa::Log().Writef(kTrace, "ENC(%d) VX_ENC_PutCmd: Ch(%d)-Cmd(%xh)-Para(%d)-Status(%xh)-Data(%d): Ret(%xh)", unit, ch,
                     static_cast<uint16_t>(cmd), para, vexa::ValueOf(status), vexa::ValueOf(data), r);
  return r;
}

VEXA_API uint32_t VX_ENC_GetCondition(int unit, uint32_t* condition) {
  const uint32_t r = vexa::CallUnbuiltKind(VX_KIND_ENC, unit);
  vexa::Log().Writef(kTrace, "ENC(%d) VX_ENC_GetCondition: Condition(%xh): Ret(%xh)", unit, vexa::ValueOf(condition),
                     r);
  return r;
}

}  // extern "C"
