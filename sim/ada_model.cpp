// Analog unit: one ID per channel. In data mode the channel's input word carries its 12-bit input
// value and its output word the 12-bit analog output. A command in bits 13..15 of the output word
// (parameter in bits 0..11) switches the channel to command mode: the unit answers in the input
// word with the same code in bits 13..15 and the reply in the other bits, and stays there until
// the master clears bits 13..15 again (the analog output keeps its last data-mode value meanwhile).
//
// Commands (reply bits 0..12):
//   0x4000 input settings:  input range << 8 | filter (0xE0) | max/min (0x10) | sample count (0x0F)
//   0x6000 output range:    output range << 8
//   0x8000 set filter:      stores parameter bits 0..7 as filter/max-min/sample; replies with them
//   0xE000 version:         the version (bits 0..12); the whole reply word is 0xE000 | version
//   0x2000, 0xA000, 0xC000: acknowledged with the code and no reply bits
// A changed output word during command mode is a new command.
//
// Settings (N = 1-based channel; without N: every channel): inputN=0..4095, inrangeN=0..15,
// outrangeN=0..15, filterN=0..0xFF, version=0..0x1FFF, loopback=on|off (inputs follow the
// channel's own output), stuck=on|off (a fault: an answered channel stays in command mode, its
// reply in the input word, whatever the master writes) and the common faults
// (sim/unit_settings.h).
#include <cstdio>

#include "sim/unit_settings.h"
#include "support/wire/ada_bits.h"

namespace sim {
namespace {

namespace ada = wire::ada;

class AdaModel : public UnitModel {
 public:
  explicit AdaModel(const std::vector<int>& ids) {
    for (int id : ids) {
      m_channels.emplace_back();
      m_channels.back().id = id;
    }
  }

  void Cycle(LineWords& words) override {
    for (Channel& ch : m_channels) {
      const uint16_t out = words.Output(ch.id);
      const uint16_t code = out & ada::kCodeBits;
      // A stuck unit keeps an answered command when the master goes back to data mode.
      const bool data = code == 0 && !(m_stuck && ch.answered);
      if (data) {
        ch.output = out & ada::kValueBits;
        ch.command = 0;
        ch.answered = false;
        ch.delay.Cancel();
      } else if (code != 0 && out != ch.command) {
        ch.command = out;
        ch.answered = false;
        ch.delay.Start(m_faults.delay);
      }
      if (m_faults.silent) continue;
      if (code != 0 && ch.delay.Due()) {
        ch.reply = static_cast<uint16_t>(code | (Execute(ch, code, out & ada::kParaBits) & 0x1FFF));
        ch.answered = true;
      }
      if (data) {
        words.SetInput(ch.id, m_loopback ? ch.output : ch.input);
      } else if (ch.answered) {
        words.SetInput(ch.id, ch.reply);
      }
      words.SetStatus(ch.id, m_faults.status);
    }
  }

  bool Set(const std::string& key, const std::string& value, std::string* error) override {
    const std::string keys = "inputN: 0..4095; inrangeN, outrangeN: 0..15; filterN: 0..0xFF; N = channel 1.." +
                             std::to_string(m_channels.size()) +
                             " or none for all; version: 0..0x1FFF; loopback, stuck: on|off";
    return m_faults.ApplySetting(key, value, "ADA", keys, error, [&] {
      std::string name;
      int channel = 0;
      long long n = 0;
      bool on = false;
      if (!SplitChannelKey(key, &name, &channel) || channel > static_cast<int>(m_channels.size())) return false;
      if (name == "input" && ParseSettingNumber(value, 0, 0x0FFF, &n)) {
        ForChannel(m_channels, channel, [n](Channel& c) { c.input = static_cast<uint16_t>(n); });
      } else if (name == "inrange" && ParseSettingNumber(value, 0, 15, &n)) {
        ForChannel(m_channels, channel, [n](Channel& c) { c.inRange = static_cast<uint8_t>(n); });
      } else if (name == "outrange" && ParseSettingNumber(value, 0, 15, &n)) {
        ForChannel(m_channels, channel, [n](Channel& c) { c.outRange = static_cast<uint8_t>(n); });
      } else if (name == "filter" && ParseSettingNumber(value, 0, 0xFF, &n)) {
        ForChannel(m_channels, channel, [n](Channel& c) { c.filter = static_cast<uint8_t>(n); });
      } else if (key == "version" && ParseSettingNumber(value, 0, 0x1FFF, &n)) {
        m_version = static_cast<uint16_t>(n);
      } else if (key == "loopback" && ParseSettingSwitch(value, &on)) {
        m_loopback = on;
      } else if (key == "stuck" && ParseSettingSwitch(value, &on)) {
        m_stuck = on;
      } else {
        return false;
      }
      return true;
    });
  }

  std::string Describe() const override {
    std::vector<std::string> lines;
    char line[200];
    for (size_t i = 0; i < m_channels.size(); ++i) {
      const Channel& c = m_channels[i];
      std::snprintf(line, sizeof line, "ch %zu id %d: in %03Xh out %03Xh range in %X out %X filter %02Xh %s", i + 1,
                    c.id, m_loopback ? c.output : c.input, c.output, c.inRange, c.outRange, c.filter,
                    c.command == 0 ? "data" : (c.answered ? "answered" : "command"));
      std::string text = line;
      if (c.command != 0) {
        std::snprintf(line, sizeof line, " %04Xh", c.command);
        text += line;
        if (c.answered) {
          std::snprintf(line, sizeof line, " -> %04Xh", c.reply);
          text += line;
        }
      }
      lines.push_back(text);
    }
    std::snprintf(line, sizeof line, " version %04Xh status %04Xh", ada::kCmdVersion | m_version, m_faults.status);
    return ChannelLines(lines, line + m_faults.Describe() + (m_loopback ? " loopback" : "") + (m_stuck ? " stuck" : ""));
  }


 private:
  struct Channel {
    int id = 0;
    uint16_t input = 0;
    uint16_t output = 0;
    uint8_t inRange = 0;
    uint8_t outRange = 0;
    uint8_t filter = 0;
    uint16_t command = 0;  // the output word in command mode, 0 in data mode
    uint16_t reply = 0;
    bool answered = false;
    ReplyDelay delay;
  };

  uint16_t Execute(Channel& ch, uint16_t code, uint16_t para) {
    switch (code) {
      case ada::kCmdInputSettings:
        return static_cast<uint16_t>(ch.inRange << ada::kRangeShift | ch.filter);
      case ada::kCmdOutputRange:
        return static_cast<uint16_t>(ch.outRange << ada::kRangeShift);
      case ada::kCmdSetFilter:
        ch.filter = static_cast<uint8_t>(para & 0xFF);
        return ch.filter;
      case ada::kCmdVersion:
        return m_version;
      default:
        return 0;
    }
  }

  std::vector<Channel> m_channels;
  uint16_t m_version = 0x0102;
  bool m_loopback = false;
  bool m_stuck = false;
  UnitFaults m_faults;
};

}  // namespace

std::unique_ptr<UnitModel> MakeAdaModel(const UnitWiring& wiring, std::string*) {
  return std::make_unique<AdaModel>(wiring.ids);
}

}  // namespace sim
