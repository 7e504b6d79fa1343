// The analog (VX_ADA_) and multiplexed-analog (VX_ADAC_) exports.
#include "include/vexa.h"
#include "support/logfile.h"
#include "support/wire/ada_bits.h"
#include "vexa/ada.h"
#include "vexa/adac.h"
#include "vexa/frame.h"
#include "vexa/unit_exports.h"

namespace {
// kAda tags every VX_ADA_ trace line and kAdac every VX_ADAC_ trace line, so the two unit kinds
// can be told apart in the log.
constexpr uint32_t kAda = logtype::kAda | logtype::kCall;    // 0x4002
constexpr uint32_t kAdac = logtype::kAdac | logtype::kCall;  // 0x40002

// Passes op to CallUnit as work on the analog unit numbered unit, typed as VXAda. Each VX_ADA_
// export therefore supplies only its per-unit step as a lambda and returns whatever CallUnit
// returns.
template <class Op>
uint32_t Ada(int unit, Op&& op) {
  return vexa::CallUnit<vexa::VXAda>(VX_KIND_ADA, unit, op);
}
// Does the same for the multiplexed-analog kind, typed as VXAdaC.
template <class Op>
uint32_t Adac(int unit, Op&& op) {
  return vexa::CallUnit<vexa::VXAdaC>(VX_KIND_ADAC, unit, op);
}

// A 1-based channel number as the classes' 0-based one; numbers that have none (0, negative,
// the lowest int) give -1, which the classes refuse as out of range.
int ChannelIndex(int ch) { return ch >= 1 ? ch - 1 : -1; }

// The ceiling VX_ADA_OutValue clamps to. For example, 5000 is sent as 0x0FFF and -7 is sent as 0.
constexpr int kAnalogMax = 0x0FFF;

// Commands of the analog unit (bits 13..15 of the output word) and their reply fields
// (support/wire/ada_bits.h).
using wire::ada::kCmdInputSettings;
using wire::ada::kCmdOutputRange;
using wire::ada::kCmdSetFilter;
using wire::ada::kCmdVersion;
using wire::ada::kFilterBits;
using wire::ada::kMaxMinBits;
using wire::ada::kRangeBits;
using wire::ada::kSampleBits;
}  // namespace

extern "C" {

// Open, OpenEx and Close differ only in the kind they pass and write no trace line of their own.
VEXA_API uint32_t VX_ADA_Open(int unit) { return vexa::OpenUnit(VX_KIND_ADA, unit); }
VEXA_API uint32_t VX_ADA_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(VX_KIND_ADA, c); }
VEXA_API uint32_t VX_ADA_Close(int unit) { return vexa::CloseUnit(VX_KIND_ADA, unit); }

// A null value gives VX_ERR_RANGE without touching the unit. The channel goes through
// ChannelIndex, so ch 1 reaches the class as 0 and ch 0 as -1. The trace line is written whatever
// the result.
VEXA_API uint32_t VX_ADA_InValue(int unit, int ch, int* value) {
  const uint32_t r =
      Ada(unit, [&](vexa::VXAda& u) { return value ? u.ReadInputValue(ChannelIndex(ch), value) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InValue: Ch(%d)-InValue(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(value), r);
  return r;
}
// Fills the raw input word through ReadInput, where VX_ADA_InValue fills an int through
// ReadInputValue.
VEXA_API uint32_t VX_ADA_InValueFull(int unit, int ch, uint16_t* data) {
  const uint32_t r =
      Ada(unit, [&](vexa::VXAda& u) { return data ? u.ReadInput(ChannelIndex(ch), data) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InValueFull: Ch(%d)-InData(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(data),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADA_OutValue(int unit, int ch, int value) {
  // The caller's value is clamped to 0..kAnalogMax before the 16-bit cast. For example, 0x1234
  // becomes 0x0FFF. The trace line still shows the unclamped value.
  const int clamped = value > kAnalogMax ? kAnalogMax : value < 0 ? 0 : value;
  const uint32_t r =
      Ada(unit, [&](vexa::VXAda& u) { return u.WriteOutput(ChannelIndex(ch), static_cast<uint16_t>(clamped)); });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_OutValue: Ch(%d)-OutValue(%xh): Ret(%xh)", unit, ch, value, r);
  return r;
}
VEXA_API uint32_t VX_ADA_OutValueFull(int unit, int ch, int data) {
  // Has no clamp: only the low 16 bits are kept, so 0x12345 is sent as 0x2345, and the trace line
  // shows that truncated word.
  const uint16_t word = static_cast<uint16_t>(data);
  const uint32_t r = Ada(unit, [&](vexa::VXAda& u) { return u.WriteOutput(ChannelIndex(ch), word); });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_OutValueFull: Ch(%d)-OutData(%xh): Ret(%xh)", unit, ch, word, r);
  return r;
}
// Reads back the output side through ReadOutputValue, where VX_ADA_InValue reads the input side.
VEXA_API uint32_t VX_ADA_InOValue(int unit, int ch, int* value) {
  const uint32_t r =
      Ada(unit, [&](vexa::VXAda& u) { return value ? u.ReadOutputValue(ChannelIndex(ch), value) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InOValue: Ch(%d)-InValue(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(value), r);
  return r;
}
VEXA_API uint32_t VX_ADA_InOValueFull(int unit, int ch, uint16_t* data) {
  const uint32_t r =
      Ada(unit, [&](vexa::VXAda& u) { return data ? u.ReadOutput(ChannelIndex(ch), data) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_InOValueFull: Ch(%d)-InData(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(data),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADA_SetFilter(int unit, int ch, int filter, int maxMin, int sample) {
  // Each argument is masked to its own field and the three are ORed into one parameter word. Bits
  // outside a field are dropped, not shifted, so a value must already sit at its field's bit
  // position.
  const uint16_t para = static_cast<uint16_t>((filter & kFilterBits) | (maxMin & kMaxMinBits) | (sample & kSampleBits));
  const uint32_t r = Ada(unit, [&](vexa::VXAda& u) {
    // The unit's reply to the set command is taken and thrown away; only the result code reaches
    // the caller.
    uint16_t reply = 0;
    return u.PutCommand(ChannelIndex(ch), kCmdSetFilter, para, &reply);
  });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_SetFilter: Ch(%d)-Filter(%xh)-MaxMin(%xh)-Sample(%d): Ret(%xh)", unit, ch,
                     filter, maxMin, sample, r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetFilter(int unit, int ch, int* filter, int* maxMin, int* sample) {
  const uint32_t r = Ada(unit, [&](vexa::VXAda& u) {
    // All three outputs must be non-null before any command goes out.
    if (filter == nullptr || maxMin == nullptr || sample == nullptr) return VX_ERR_RANGE;
    uint16_t reply = 0;
    // One kCmdInputSettings reply supplies all three fields. They are masked in place, matching
    // how VX_ADA_SetFilter takes them. The outputs are written only on VX_OK and left as they were
    // otherwise.
    const uint32_t result = u.PutCommand(ChannelIndex(ch), kCmdInputSettings, 0, &reply);
    if (result == VX_OK) {
      *filter = reply & kFilterBits;
      *maxMin = reply & kMaxMinBits;
      *sample = reply & kSampleBits;
    }
    return result;
  });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetFilter: Ch(%d)-Filter(%xh)-MaxMin(%xh)-Sample(%d): Ret(%xh)", unit, ch,
                     vexa::ValueOf(filter), vexa::ValueOf(maxMin), vexa::ValueOf(sample), r);
  return r;
}
}  // extern "C"

namespace {
// A command whose reply field goes to *out when it succeeds.
uint32_t GetField(int unit, int chIndex, uint16_t cmd, uint16_t mask, int* out) {
  // chIndex is already 0-based. The field is masked, not shifted, and *out is written only when
  // the command succeeds; a null out gives VX_ERR_RANGE.
  return Ada(unit, [&](vexa::VXAda& u) {
    if (out == nullptr) return VX_ERR_RANGE;
    uint16_t reply = 0;
    const uint32_t result = u.PutCommand(chIndex, cmd, 0, &reply);
    if (result == VX_OK) *out = reply & mask;
    return result;
  });
}
}  // namespace

extern "C" {
// The input range and the output range use the same field mask but come from different commands.
VEXA_API uint32_t VX_ADA_GetInRange(int unit, int ch, int* range) {
  const uint32_t r = GetField(unit, ChannelIndex(ch), kCmdInputSettings, kRangeBits, range);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetInRange: Ch(%d)-Range(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(range), r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetOutRange(int unit, int ch, int* range) {
  const uint32_t r = GetField(unit, ChannelIndex(ch), kCmdOutputRange, kRangeBits, range);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetOutRange: Ch(%d)-Range(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(range),
                     r);
  return r;
}
// The version is asked of channel index 0, which the trace line shows as channel 1. The 0xFFFF
// mask keeps the whole reply word.
VEXA_API uint32_t VX_ADA_GetVersion(int unit, int* version) {
  const uint32_t r = GetField(unit, 0, kCmdVersion, 0xFFFF, version);
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetVersion: Ch(%d)-Version(%xh): Ret(%xh)", unit, 1, vexa::ValueOf(version),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADA_PutCmd(int unit, int ch, int cmd, int para, uint16_t* retData) {
  // cmd and para are cut to 16 bits here. The reply word goes straight to retData with no masking.
  const uint16_t command = static_cast<uint16_t>(cmd);
  const uint16_t parameter = static_cast<uint16_t>(para);
  const uint32_t r = Ada(unit, [&](vexa::VXAda& u) {
    return retData ? u.PutCommand(ChannelIndex(ch), command, parameter, retData) : VX_ERR_RANGE;
  });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_PutCmd: Ch(%d)-Cmd(%xh)-Para(%xh)-RetData(%xh): Ret(%xh)", unit, ch, command,
                     parameter, vexa::ValueOf(retData), r);
  return r;
}
VEXA_API uint32_t VX_ADA_GetCondition(int unit, uint32_t* condition) {
  // A null condition gives VX_ERR_RANGE before GetCondition is called.
  const uint32_t r = Ada(unit, [&](vexa::VXAda& u) { return condition ? u.GetCondition(condition) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAda, "ADA(%d) VX_ADA_GetCondition: Condition(%xh): Ret(%xh)", unit, vexa::ValueOf(condition), r);
  return r;
}

// Open, OpenEx and Close for the multiplexed-analog kind.
VEXA_API uint32_t VX_ADAC_Open(int unit) { return vexa::OpenUnit(VX_KIND_ADAC, unit); }
VEXA_API uint32_t VX_ADAC_OpenEx(const UnitConfig* c) { return vexa::OpenUnitEx(VX_KIND_ADAC, c); }
VEXA_API uint32_t VX_ADAC_Close(int unit) { return vexa::CloseUnit(VX_KIND_ADAC, unit); }

VEXA_API uint32_t VX_ADAC_InValue(int unit, int ch, int* value) {
  // Uses the same null check and channel conversion as the ADA reads, but calls VXAdaC::InValue.
  const uint32_t r =
      Adac(unit, [&](vexa::VXAdaC& u) { return value ? u.InValue(ChannelIndex(ch), value) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_InValue: Ch(%d)-InValue(%xh): Ret(%xh)", unit, ch, vexa::ValueOf(value),
                     r);
  return r;
}
VEXA_API uint32_t VX_ADAC_OutValue(int unit, int ch, int value) {
  // Unlike VX_ADA_OutValue there is no clamp: the int is only cut to its low 16 bits.
  const uint16_t word = static_cast<uint16_t>(value);
  const uint32_t r = Adac(unit, [&](vexa::VXAdaC& u) { return u.OutValue(ChannelIndex(ch), word); });
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_OutValue: Ch(%d)-OutValue(%xh): Ret(%xh)", unit, ch, word, r);
  return r;
}
VEXA_API uint32_t VX_ADAC_SetFilter(int unit, int ch, int filter) {
  // filter is passed as the caller's whole int, with no masking in this export.
  const uint32_t r = Adac(unit, [&](vexa::VXAdaC& u) { return u.SetFilter(ChannelIndex(ch), filter); });
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_SetFilter: Ch(%d)-Filter(%xh): Ret(%xh)", unit, ch, filter, r);
  return r;
}
VEXA_API uint32_t VX_ADAC_GetCondition(int unit, uint32_t* condition) {
  // A null condition gives VX_ERR_RANGE before GetCondition is called.
  const uint32_t r = Adac(unit, [&](vexa::VXAdaC& u) { return condition ? u.GetCondition(condition) : VX_ERR_RANGE; });
  vexa::Log().Writef(kAdac, "ADAC(%d) VX_ADAC_GetCondition: Condition(%xh): Ret(%xh)", unit, vexa::ValueOf(condition),
                     r);
  return r;
}

}  // extern "C"
