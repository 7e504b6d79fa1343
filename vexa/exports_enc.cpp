// The encoder exports.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/enc.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
constexpr int kKind = VX_KIND_ENC;
constexpr uint32_t kTrace = logtype::kEnc | logtype::kCall;  // 0x10002

template <class Op>
uint32_t Call(int unit, Op&& op) {
  return vexa::CallUnit<vexa::VXEnc>(kKind, unit, op);
}

// A 1-based channel number as the class's 0-based one; numbers that have none (0, negative,
// the lowest int) give -1, which the class refuses as out of range.
int ChannelIndex(int ch) { return ch >= 1 ? ch - 1 : -1; }
}  // namespace

extern "C" {

VEXA_API uint32_t VX_ENC_Open(int unit) { return vexa::OpenUnit(kKind, unit); }
VEXA_API uint32_t VX_ENC_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(kKind, c); }
VEXA_API uint32_t VX_ENC_Close(int unit) { return vexa::CloseUnit(kKind, unit); }

VEXA_API uint32_t VX_ENC_PutCmd(int unit, int ch, int cmd, int para, uint16_t* status, int* data) {
  const uint16_t command = static_cast<uint16_t>(cmd);
  const uint32_t r = Call(unit, [&](vexa::VXEnc& u) {
    return status && data ? u.PutCommand(ChannelIndex(ch), command, para, status, data) : VX_ERR_RANGE;
  });
  vexa::Log().Writef(kTrace, "ENC(%d) VX_ENC_PutCmd: Ch(%d)-Cmd(%xh)-Para(%d)-Status(%xh)-Data(%d): Ret(%xh)", unit, ch,
                     command, para, vexa::ValueOf(status), vexa::ValueOf(data), r);
  return r;
}

VEXA_API uint32_t VX_ENC_GetCondition(int unit, uint32_t* condition) {
  const uint32_t r = Call(unit, [&](vexa::VXEnc& u) { return condition ? u.GetCondition(condition) : VX_ERR_RANGE; });
  vexa::Log().Writef(kTrace, "ENC(%d) VX_ENC_GetCondition: Condition(%xh): Ret(%xh)", unit, vexa::ValueOf(condition),
                     r);
  return r;
}

}  // extern "C"
