// Axis unit: each JNo takes three IDs (command, parameter/data high, parameter/data low); IDs
// left over after the last whole group are idle.
//
// Output words: command word = command character in bits 0..7, function in bits 8..12, pair code
// in bits 14..15; parameter words = bits 14..27 (high) and 0..13 (low) of a 28-bit signed
// parameter, each with the pair code in bits 14..15. The master writes the parameters first and
// the command word last; a command word whose pair code changed to 1, 2 or 3 is a new command.
//
// Reply, written after the command ran (and after the delay, if one is set): the data words carry
// the reply pair code in bits 14..15 over a 28-bit JData (high word bits 14..27, low word bits
// 0..13, written low word first), then the status word: bit 0 = the axis is moving (kept
// current every cycle), bit 1 = the command was refused or not understood, bits 2..3 = the reply
// pair code. The reply pair code is the command's, except for the read commands, which answer
// with pair code 0: characters 0x21..0x24, 0x2F, 0x3C..0x3F, 0x4C..0x4F and 0x7D with a function
// below 28, and 'F' (0x46) with function 3.
//
// The axis: a position and a target (28-bit signed), a speed in counts per link cycle. While
// position and target differ the position moves towards the target by at most the speed per
// cycle. JData is taken when the command runs and stays until the next command.
//   'A' move to the parameter        JData = target
//   'I' move by the parameter        JData = target (kept within 28 bits)
//   'P' preset position and target   JData = position; refused while moving
//   'S' stop (target = position)     JData = position
//   'V' set speed (> 0)              JData = speed; refused for 0 or less
//   read commands, by function: 0 position, 1 target, 2 speed, 3 status bits 0..1; others 0
//   anything else: refused, JData 0
//
// Settings (N = 1-based JNo, none: all): positionN=<int>, speedN=1..0x7FFFFFF and the common
// faults (sim/unit_settings.h).
#include <algorithm>
#include <cstdio>

#include "sim/unit_settings.h"

namespace sim {
namespace {

constexpr int32_t kMax28 = (1 << 27) - 1;
constexpr int32_t kMin28 = -(1 << 27);

int32_t Clamp28(int64_t v) { return static_cast<int32_t>(v < kMin28 ? kMin28 : v > kMax28 ? kMax28 : v); }

bool RepliesWithPairZero(int cmd, int func) {
  const bool readChar = (cmd >= 0x21 && cmd <= 0x24) || cmd == 0x2F || (cmd >= 0x3C && cmd <= 0x3F) ||
                        (cmd >= 0x4C && cmd <= 0x4F) || cmd == 0x7D;
  return (readChar && func < 28) || (cmd == 0x46 && func == 3);
}

class AxsaModel : public UnitModel {
 public:
  explicit AxsaModel(const std::vector<int>& ids) {
    for (size_t k = 0; k + 3 <= ids.size(); k += 3) {
      Jno j;
      j.cmdId = ids[k];
      j.highId = ids[k + 1];
      j.lowId = ids[k + 2];
      m_jnos.push_back(j);
    }
  }

  void Cycle(LineWords& words) override {
    for (Jno& j : m_jnos) {
      if (j.position != j.target) {
        const int64_t diff = static_cast<int64_t>(j.target) - j.position;
        const int64_t step = diff > 0 ? std::min<int64_t>(diff, j.speed) : std::max<int64_t>(diff, -j.speed);
        j.position = static_cast<int32_t>(j.position + step);
      }
      const uint16_t cmd = words.Output(j.cmdId);
      const int pair = cmd >> 14;
      if (pair != j.pair) {
        j.pair = pair;
        if (pair != 0)
          j.delay.Start(m_faults.delay);
        else
          j.delay.Cancel();
      }
      if (m_faults.silent) continue;
      if (j.delay.Due()) Execute(j, cmd, Parameter(words.Output(j.highId), words.Output(j.lowId)));
      const uint16_t pairBits = static_cast<uint16_t>(j.replyPair << 14);
      const uint32_t data = static_cast<uint32_t>(j.data);
      words.SetInput(j.lowId, static_cast<uint16_t>(pairBits | (data & 0x3FFF)));
      words.SetInput(j.highId, static_cast<uint16_t>(pairBits | ((data >> 14) & 0x3FFF)));
      words.SetInput(j.cmdId, static_cast<uint16_t>(StatusBits(j) | j.replyPair << 2));
      for (int id : {j.cmdId, j.highId, j.lowId}) words.SetStatus(id, m_faults.status);
    }
  }

  bool Set(const std::string& key, const std::string& value, std::string* error) override {
    const std::string keys = "positionN: -0x8000000..0x7FFFFFF; speedN: 1..0x7FFFFFF; N = JNo 1.." +
                             std::to_string(m_jnos.size()) + " or none for all";
    return m_faults.ApplySetting(key, value, "AXSA", keys, error, [&] {
      std::string name;
      int channel = 0;
      long long n = 0;
      if (!SplitChannelKey(key, &name, &channel) || channel > static_cast<int>(m_jnos.size())) return false;
      if (name == "position" && ParseSettingNumber(value, kMin28, kMax28, &n)) {
        ForChannel(m_jnos, channel, [n](Jno& j) { j.position = j.target = static_cast<int32_t>(n); });
      } else if (name == "speed" && ParseSettingNumber(value, 1, kMax28, &n)) {
        ForChannel(m_jnos, channel, [n](Jno& j) { j.speed = static_cast<int32_t>(n); });
      } else {
        return false;
      }
      return true;
    });
  }

  std::string Describe() const override {
    std::vector<std::string> lines;
    for (size_t i = 0; i < m_jnos.size(); ++i) {
      const Jno& j = m_jnos[i];
      char line[240];
      std::snprintf(
          line, sizeof line,
          "JNo %zu ids %d,%d,%d: position %d target %d speed %d%s last %c%02Xh func %d pair %d -> reply pair %d "
          "data %d%s",
          i + 1, j.cmdId, j.highId, j.lowId, j.position, j.target, j.speed, j.position != j.target ? " moving" : "",
          j.lastCmd >= 0x20 && j.lastCmd < 0x7F ? j.lastCmd : '?', j.lastCmd, j.lastFunc, j.pair, j.replyPair, j.data,
          j.error ? " refused" : "");
      std::string text = line;
      if (j.delay.Pending()) text += " (executing)";
      lines.push_back(text);
    }
    return ChannelLines(lines, m_faults.Condition());
  }


 private:
  struct Jno {
    int cmdId = 0, highId = 0, lowId = 0;
    int32_t position = 0;
    int32_t target = 0;
    int32_t speed = 100;
    int pair = 0;       // pair code of the command word as last seen
    int replyPair = 0;  // pair code the reply carries
    int32_t data = 0;
    bool error = false;
    int lastCmd = 0;
    int lastFunc = 0;
    ReplyDelay delay;
  };

  static int32_t Parameter(uint16_t high, uint16_t low) {
    uint32_t v = static_cast<uint32_t>(high & 0x3FFF) << 14 | (low & 0x3FFF);
    if (v & 0x08000000u) v |= 0xF0000000u;
    return static_cast<int32_t>(v);
  }

  static uint16_t StatusBits(const Jno& j) {
    return static_cast<uint16_t>((j.position != j.target ? 1 : 0) | (j.error ? 2 : 0));
  }

  static void Execute(Jno& j, uint16_t word, int32_t para) {
    const int cmd = word & 0xFF;
    const int func = (word >> 8) & 0x1F;
    j.lastCmd = cmd;
    j.lastFunc = func;
    j.error = false;
    const bool read = RepliesWithPairZero(cmd, func);
    j.replyPair = read ? 0 : j.pair;
    if (read) {
      switch (func) {
        case 0:
          j.data = j.position;
          break;
        case 1:
          j.data = j.target;
          break;
        case 2:
          j.data = j.speed;
          break;
        case 3:
          j.data = StatusBits(j);
          break;
        default:
          j.data = 0;
          break;
      }
      return;
    }
    switch (cmd) {
      case 'A':
        j.target = para;
        j.data = j.target;
        break;
      case 'I':
        j.target = Clamp28(static_cast<int64_t>(j.target) + para);
        j.data = j.target;
        break;
      case 'P':
        if (j.position != j.target)
          j.error = true;
        else
          j.position = j.target = para;
        j.data = j.position;
        break;
      case 'S':
        j.target = j.position;
        j.data = j.position;
        break;
      case 'V':
        if (para <= 0)
          j.error = true;
        else
          j.speed = para;
        j.data = j.speed;
        break;
      default:
        j.error = true;
        j.data = 0;
        break;
    }
  }

  std::vector<Jno> m_jnos;
  UnitFaults m_faults;
};

}  // namespace

std::unique_ptr<UnitModel> MakeAxsaModel(const UnitWiring& wiring, std::string* error) {
  if (wiring.ids.size() < 3) {
    *error = "AXSA: a JNo takes 3 IDs, the unit has " + std::to_string(wiring.ids.size());
    return nullptr;
  }
  return std::make_unique<AxsaModel>(wiring.ids);
}

}  // namespace sim
