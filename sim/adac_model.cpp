// Compact analog unit: four inputs and two outputs multiplexed over the output word and the input
// word of its first ID (further IDs are idle).
//
// The master writes one of two word forms and polls the input word for the answer:
//   input select  bits 12..13 channel, bit 14 filter, every other bit 0
//                 answer: bits 12..14 echoed, bits 0..11 the channel's input (kept current)
//   output write  bits 4..15 value, bit 3 channel, bits 0..2 zero
//                 answer: bit 1 = the channel; the output is latched
// The forms collide: a write to output 1 of a value that is a multiple of 0x100 below 0x800
// (0, 0x100 .. 0x700) is bit for bit an input select. The unit cannot tell them apart, so a word
// whose bits 0..11 and 15 are all zero is always taken as a select: reading inputs (the frequent
// operation, and every select collides with one such write) then never moves an output. Such a
// write is answered as a select and leaves output 1 unchanged.
// Any other word is an output write (bits 0..2 are ignored).
//
// The unit answers a changed output word; with a delay set, N cycles after it saw the change
// (the input word keeps the previous answer until then).
//
// Settings: inputN=0..4095 (N = 1..4, none: all), loopback=on|off (inputs 1 and 3 follow output
// 1, inputs 2 and 4 output 2) and the common faults (sim/unit_settings.h).
#include <cstdio>

#include "sim/unit_settings.h"

namespace sim {
namespace {

class AdacModel : public UnitModel {
 public:
  explicit AdacModel(int id) : m_id(id) {}

  void Cycle(LineWords& words) override {
    const uint16_t out = words.Output(m_id);
    if (!m_seen || out != m_word) {
      m_seen = true;
      m_word = out;
      m_delay.Start(m_faults.delay);
    }
    if (m_faults.silent) return;
    if (m_delay.Due()) Decode(m_word);
    if (m_mode == Mode::kSelect) {
      words.SetInput(m_id, static_cast<uint16_t>(m_selectWord | (Input(m_selected) & 0x0FFF)));
    } else if (m_mode == Mode::kWrite) {
      words.SetInput(m_id, static_cast<uint16_t>(m_written << 1));
    }
    words.SetStatus(m_id, m_faults.status);
  }

  bool Set(const std::string& key, const std::string& value, std::string* error) override {
    return m_faults.ApplySetting(key, value, "ADAC", "inputN: 0..4095, N = 1..4 or none for all; loopback: on|off",
                                 error, [&] {
                                   std::string name;
                                   int channel = 0;
                                   long long n = 0;
                                   bool on = false;
                                   if (key == "loopback" && ParseSettingSwitch(value, &on)) {
                                     m_loopback = on;
                                     return true;
                                   }
                                   if (!SplitChannelKey(key, &name, &channel) || name != "input" || channel > 4 ||
                                       !ParseSettingNumber(value, 0, 0x0FFF, &n))
                                     return false;
                                   for (int c = 0; c < 4; ++c)
                                     if (channel == 0 || channel == c + 1) m_inputs[c] = static_cast<uint16_t>(n);
                                   return true;
                                 });
  }

  std::string Describe() const override {
    char text[240];
    std::snprintf(text, sizeof text, "id %d: in %03Xh %03Xh %03Xh %03Xh out %03Xh %03Xh word %04Xh (%s) status %04Xh",
                  m_id, Input(0), Input(1), Input(2), Input(3), m_outputs[0], m_outputs[1], m_word,
                  m_mode == Mode::kSelect  ? "select"
                  : m_mode == Mode::kWrite ? "write"
                                           : "idle",
                  m_faults.status);
    return text + m_faults.Describe() + (m_loopback ? " loopback" : "");
  }

 private:
  enum class Mode { kIdle, kSelect, kWrite };

  void Decode(uint16_t word) {
    if ((word & 0x8FFF) == 0) {
      m_mode = Mode::kSelect;
      m_selectWord = word & 0x7000;
      m_selected = (word >> 12) & 3;
    } else {
      m_mode = Mode::kWrite;
      m_written = (word >> 3) & 1;
      m_outputs[m_written] = word >> 4;
    }
  }

  uint16_t Input(int channel) const { return m_loopback ? m_outputs[channel & 1] : m_inputs[channel]; }

  int m_id;
  uint16_t m_inputs[4] = {};
  uint16_t m_outputs[2] = {};
  bool m_loopback = false;
  bool m_seen = false;
  uint16_t m_word = 0;
  Mode m_mode = Mode::kIdle;
  uint16_t m_selectWord = 0;
  int m_selected = 0;
  int m_written = 0;
  ReplyDelay m_delay;
  UnitFaults m_faults;
};

}  // namespace

std::unique_ptr<UnitModel> MakeAdacModel(const UnitWiring& wiring, std::string*) {
  return std::make_unique<AdacModel>(wiring.ids.front());
}

}  // namespace sim
