// Encoder (counter) unit. Each channel takes a group of IDs: model "ENC" two (command/status,
// 16-bit data), model "ENCA" (and any other model name) three (command/status, data bits 16..31,
// data bits 0..15). IDs left over after the last whole group are idle.
//
// Output words: the command code in bits 0..7 of the first ID, the parameter in the others ("ENC":
// one 16-bit word, sign-extended; "ENCA": high word then low word). The master writes the
// parameter first and the command last, so a command is taken when the code in bits 0..7 changes
// (the code the unit starts with counts as none, so even code 0 is taken at power-up). The
// command is executed (after the delay, if one is set) and acknowledged in the status word:
// bits 0..7 = the code OR 0x80, bit 8 = the code was not understood.
//
// Commands (bit 7 of the code is ignored when choosing the command):
//   0x00 no operation      0x01 read counter        0x02 preset counter to the parameter
//   0x03 set count rate    0x04 clear counter       0x05 read count rate
// After 0x01, 0x02, 0x04 the data words show the counter, refreshed every cycle; after 0x03 and
// 0x05 the rate. The counter moves by the rate (counts per link cycle, signed) every cycle and
// wraps at 32 bits; "ENC" shows its low 16 bits.
//
// Data words are written low word first, then the high word, so a reader that takes high, low,
// high and retries while the two high words differ never accepts a value mixed from two cycles.
// The fault torn=on adds 0x10000 to the counter every cycle: the high word then changes with
// every cycle and a read that spans a cycle must be retried.
//
// Settings (N = 1-based channel, none: all): counterN=<int32>, rateN=<int32>, torn=on|off and the
// common faults (sim/unit_settings.h).
#include <strings.h>

#include <cstdint>
#include <cstdio>

#include "sim/unit_settings.h"

namespace sim {
namespace {

class EncModel : public UnitModel {
 public:
  EncModel(const std::vector<int>& ids, bool wide) : m_wide(wide) {
    const size_t per = wide ? 3 : 2;
    for (size_t k = 0; k + per <= ids.size(); k += per) {
      Channel c;
      c.cmdId = ids[k];
      c.highId = ids[k + 1];
      c.lowId = wide ? ids[k + 2] : 0;
      m_channels.push_back(c);
    }
  }

  void Cycle(LineWords& words) override {
    for (Channel& ch : m_channels) {
      ch.counter += static_cast<uint32_t>(ch.rate) + (m_torn ? 0x10000u : 0u);
      const int code = words.Output(ch.cmdId) & 0xFF;
      if (code != ch.code) {
        ch.code = code;
        ch.delay.Start(m_faults.delay);
      }
      if (m_faults.silent) continue;
      if (ch.delay.Due()) Execute(ch, code, Parameter(words, ch));
      const uint32_t data = ch.showRate ? static_cast<uint32_t>(ch.rate) : ch.counter;
      if (m_wide) {
        words.SetInput(ch.lowId, static_cast<uint16_t>(data));
        words.SetInput(ch.highId, static_cast<uint16_t>(data >> 16));
      } else {
        words.SetInput(ch.highId, static_cast<uint16_t>(data));
      }
      words.SetInput(ch.cmdId, ch.status);
      for (int id : {ch.cmdId, ch.highId, ch.lowId}) words.SetStatus(id, m_faults.status);
    }
  }

  bool Set(const std::string& key, const std::string& value, std::string* error) override {
    const std::string keys = "counterN, rateN: 32-bit number, N = channel 1.." + std::to_string(m_channels.size()) +
                             " or none for all; torn: on|off";
    return m_faults.ApplySetting(key, value, m_wide ? "ENCA" : "ENC", keys, error, [&] {
      std::string name;
      int channel = 0;
      long long n = 0;
      bool on = false;
      if (key == "torn" && ParseSettingSwitch(value, &on)) {
        m_torn = on;
        return true;
      }
      if (!SplitChannelKey(key, &name, &channel) || channel > static_cast<int>(m_channels.size()) ||
          (name != "counter" && name != "rate") || !ParseSettingNumber(value, INT32_MIN, UINT32_MAX, &n))
        return false;
      const uint32_t v = static_cast<uint32_t>(n);
      if (name == "counter")
        ForChannel(m_channels, channel, [v](Channel& c) { c.counter = v; });
      else
        ForChannel(m_channels, channel, [v](Channel& c) { c.rate = static_cast<int32_t>(v); });
      return true;
    });
  }

  std::string Describe() const override {
    std::vector<std::string> lines;
    for (size_t i = 0; i < m_channels.size(); ++i) {
      const Channel& c = m_channels[i];
      char line[200];
      std::snprintf(line, sizeof line, "ch %zu ids %d,%d%s%s: counter %d rate %d command %02Xh status %04Xh%s", i + 1,
                    c.cmdId, c.highId, m_wide ? "," : "", m_wide ? std::to_string(c.lowId).c_str() : "",
                    m_wide ? static_cast<int32_t>(c.counter) : static_cast<int16_t>(c.counter), c.rate,
                    c.code < 0 ? 0 : c.code, c.status, c.delay.Pending() ? " (executing)" : "");
      lines.push_back(line);
    }
    return ChannelLines(lines, m_faults.Condition() + (m_torn ? " torn" : ""));
  }


 private:
  struct Channel {
    int cmdId = 0;
    int highId = 0;  // the only data ID of "ENC"
    int lowId = 0;   // 0 for "ENC"
    uint32_t counter = 0;
    int32_t rate = 0;
    int code = -1;  // last command code seen; -1: none yet
    uint16_t status = 0;
    bool showRate = false;
    ReplyDelay delay;
  };

  int32_t Parameter(const LineWords& words, const Channel& ch) const {
    if (!m_wide) return static_cast<int16_t>(words.Output(ch.highId));
    return static_cast<int32_t>(static_cast<uint32_t>(words.Output(ch.highId)) << 16 | words.Output(ch.lowId));
  }

  static void Execute(Channel& ch, int code, int32_t para) {
    bool known = true;
    switch (code & 0x7F) {
      case 0x00:
        break;
      case 0x01:
        ch.showRate = false;
        break;
      case 0x02:
        ch.counter = static_cast<uint32_t>(para);
        ch.showRate = false;
        break;
      case 0x03:
        ch.rate = para;
        ch.showRate = true;
        break;
      case 0x04:
        ch.counter = 0;
        ch.showRate = false;
        break;
      case 0x05:
        ch.showRate = true;
        break;
      default:
        known = false;
        break;
    }
    ch.status = static_cast<uint16_t>((code | 0x80) | (known ? 0 : 0x100));
  }

  bool m_wide;
  bool m_torn = false;
  std::vector<Channel> m_channels;
  UnitFaults m_faults;
};

}  // namespace

std::unique_ptr<UnitModel> MakeEncModel(const UnitWiring& wiring, std::string* error) {
  const bool wide = strcasecmp(wiring.model.c_str(), "ENC") != 0;
  const size_t per = wide ? 3 : 2;
  if (wiring.ids.size() < per) {
    *error = std::string(wide ? "ENCA" : "ENC") + ": a channel takes " + std::to_string(per) + " IDs, the unit has " +
             std::to_string(wiring.ids.size());
    return nullptr;
  }
  return std::make_unique<EncModel>(wiring.ids, wide);
}

}  // namespace sim
