// The axis exports.
#include "include/vexa.h"
#include "support/logfile.h"
#include "vexa/axsa.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
constexpr int kKind = VX_KIND_AXSA;
// Tags every axis trace line written by these exports.
constexpr uint32_t kTrace = logtype::kAxis | logtype::kCall;  // 0x8002

// Passes op to CallUnit as work on the axis unit numbered unit, typed as VXAxsA; the export
// returns whatever CallUnit returns.
template <class Op>
uint32_t Call(int unit, Op&& op) {
  return vexa::CallUnit<vexa::VXAxsA>(kKind, unit, op);
}
using vexa::ValueOf;
}  // namespace

extern "C" {

// Open, OpenEx and Close forward the axis kind and write no trace of their own.
VEXA_API uint32_t VX_AXSA_Open(int unit) { return vexa::OpenUnit(kKind, unit); }
VEXA_API uint32_t VX_AXSA_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(kKind, c); }
VEXA_API uint32_t VX_AXSA_Close(int unit) { return vexa::CloseUnit(kKind, unit); }

VEXA_API uint32_t VX_AXSA_PutCmd(int unit, int jno, uint16_t cmd, uint16_t para1, uint16_t para2) {
  // jno is passed unchanged, without the 1-based to 0-based ChannelIndex step the channel exports
  // use. With no outputs, there is nothing to null-check.
  const uint32_t r = Call(unit, [&](vexa::VXAxsA& u) { return u.PutCommand(jno, cmd, para1, para2); });
  vexa::Log().Writef(kTrace, "AXSA(%d) VX_AXSA_PutCmd: JNo(%d)-Cmd(%xh)-Para1(%xh)-Para2(%xh): Ret(%xh)", unit, jno,
                     cmd, para1, para2, r);
  return r;
}

VEXA_API uint32_t VX_AXSA_PutForm(int unit, int jno, int32_t cmd, uint16_t func, uint16_t para) {
  // Same shape as VX_AXSA_PutCmd, but cmd is a signed 32-bit value and func and para go to
  // PutForm.
  const uint32_t r = Call(unit, [&](vexa::VXAxsA& u) { return u.PutForm(jno, cmd, func, para); });
  vexa::Log().Writef(kTrace, "AXSA(%d) VX_AXSA_PutForm: JNo(%d)-Cmd(%xh)-Func(%xh)-Para(%d): Ret(%xh)", unit, jno, cmd,
                     func, para, r);
  return r;
}

VEXA_API uint32_t VX_AXSA_PutCmdEx(int unit, int jno, int32_t cmd, uint16_t func, int32_t para, uint16_t* status,
                                   int32_t* jdata) {
  const uint32_t r = Call(unit, [&](vexa::VXAxsA& u) {
    // Both outputs must be non-null, otherwise the call gives VX_ERR_RANGE and the unit sees no
    // command.
    return status && jdata ? u.PutCommandEx(jno, cmd, func, para, status, jdata) : VX_ERR_RANGE;
  });
  vexa::Log().Writef(kTrace,
                     "AXSA(%d) VX_AXSA_PutCmdEx: JNo(%d)-Cmd(%xh)-Para1(%xh)-Para2(%d)-Status(%xh)-JData(%d): Ret(%xh)",
                     unit, jno, cmd, func, para, ValueOf(status), ValueOf(jdata), r);
  return r;
}

VEXA_API uint32_t VX_AXSA_PutFormEx(int unit, int jno, int32_t cmd, uint16_t func, int32_t para, uint16_t* status,
                                    int32_t* jdata) {
  // Identical to VX_AXSA_PutCmdEx, so its trace line appears under the PutCmdEx name.
  return VX_AXSA_PutCmdEx(unit, jno, cmd, func, para, status, jdata);
}

VEXA_API uint32_t VX_AXSA_Answer(int unit, int jno, uint16_t* status, uint16_t* comErr) {
  const uint32_t r =
      Call(unit, [&](vexa::VXAxsA& u) { return status && comErr ? u.GetAnswer(jno, status, comErr) : VX_ERR_RANGE; });
  vexa::Log().Writef(kTrace, "AXSA(%d) VX_AXSA_Answer: JNo(%d)-Status(%xh)-ComErr(%xh): Ret(%xh)", unit, jno,
                     ValueOf(status), ValueOf(comErr), r);
  return r;
}

VEXA_API uint32_t VX_AXSA_AnsWith(int unit, int jno, uint16_t* status, int32_t* jdata, uint16_t* comErr) {
  const uint32_t r = Call(unit, [&](vexa::VXAxsA& u) {
    // All three outputs are required, because GetAnswerWith fills the answer data as well as the
    // status and communication error.
    return status && jdata && comErr ? u.GetAnswerWith(jno, status, jdata, comErr) : VX_ERR_RANGE;
  });
  vexa::Log().Writef(kTrace, "AXSA(%d) VX_AXSA_AnsWith: JNo(%d)-Status(%xh)-JData(%d)-ComErr(%xh): Ret(%xh)", unit, jno,
                     ValueOf(status), ValueOf(jdata), ValueOf(comErr), r);
  return r;
}

VEXA_API uint32_t VX_AXSA_GetStatus(int unit, int jno, uint16_t* status, int32_t* jdata) {
  // Reads status and data through GetStatus; both pointers must be non-null.
  const uint32_t r =
      Call(unit, [&](vexa::VXAxsA& u) { return status && jdata ? u.GetStatus(jno, status, jdata) : VX_ERR_RANGE; });
  vexa::Log().Writef(kTrace, "AXSA(%d) VX_AXSA_GetStatus: JNo(%d)-Status(%xh)-JData(%d): Ret(%xh)", unit, jno,
                     ValueOf(status), ValueOf(jdata), r);
  return r;
}

VEXA_API uint32_t VX_AXSA_GetCondition(int unit, uint32_t* condition) {
  // A null condition gives VX_ERR_RANGE before GetCondition is called.
  const uint32_t r = Call(unit, [&](vexa::VXAxsA& u) { return condition ? u.GetCondition(condition) : VX_ERR_RANGE; });
  vexa::Log().Writef(kTrace, "AXSA(%d) VX_AXSA_GetCondition: Condition(%xh): Ret(%xh)", unit, ValueOf(condition), r);
  return r;
}

}  // extern "C"
