// Settings and reply timing shared by the unit models.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/unit_model.h"

namespace sim {

// Faults every model offers beside its own settings:
//   silent=on|off    the unit stops answering: its input words keep their last value, and the
//                    master reports its IDs as not answering (status word bit 15)
//   delay=N          (also slow=N) a command is answered N link cycles after the unit saw it
//   status=<word>    the status-area word of each of the unit's IDs (0 is healthy)
struct UnitFaults {
  bool silent = false;
  int delay = 0;
  uint16_t status = 0;

  static constexpr const char* kKeys = "silent: on|off; delay (or slow): 0..1000000 cycles; status: 0..0xFFFF";

  // Applies the setting when the key is one of the above. *known tells whether it was; the result
  // is false only for a known key with a bad value.
  bool Set(const std::string& key, const std::string& value, bool* known) {
    *known = true;
    long long n = 0;
    if (key == "silent") return ParseSettingSwitch(value, &silent);
    if (key == "delay" || key == "slow") {
      if (!ParseSettingNumber(value, 0, 1000000, &n)) return false;
      delay = static_cast<int>(n);
      return true;
    }
    if (key == "status") {
      if (!ParseSettingNumber(value, 0, 0xFFFF, &n)) return false;
      status = static_cast<uint16_t>(n);
      return true;
    }
    *known = false;
    return false;
  }

  // " condition XXXXh" and the faults set: the unit-wide part of a Describe line.
  std::string Condition() const {
    char word[24];
    std::snprintf(word, sizeof word, " condition %04Xh", status);
    return word + Describe();
  }
  std::string Describe() const {
    std::string s;
    if (silent) s += " silent";
    if (delay > 0) s += " delay " + std::to_string(delay);
    return s;
  }

  // A model's Set: a key of the above is applied here; any other goes to the model's own
  // setOwn(), true when it took the key and value. When neither took them, false with *error
  // "<unit>: bad setting key=value (<ownKeys>; <the keys above>)", unless setOwn wrote an error
  // of its own there.
  template <class SetOwn>
  bool ApplySetting(const std::string& key, const std::string& value, const std::string& unit,
                    const std::string& ownKeys, std::string* error, SetOwn setOwn) {
    bool known = false;
    if (Set(key, value, &known)) return true;
    error->clear();
    if (!known && setOwn()) return true;
    if (error->empty()) *error = unit + ": bad setting " + key + "=" + value + " (" + ownKeys + "; " + kKeys + ")";
    return false;
  }
};

// Describe's text of a unit of several channels: one line each, `firstTail` (the unit-wide part)
// after the first, joined by newlines.
inline std::string ChannelLines(const std::vector<std::string>& lines, const std::string& firstTail) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i] + (i == 0 ? firstTail : "");
  return text;
}

// Splits a per-channel key: "input3" is name "input" of channel 3 (1-based); "input" without a
// number is channel 0, meaning every channel. False when the number is malformed or 0.
inline bool SplitChannelKey(const std::string& key, std::string* name, int* channel) {
  size_t digits = key.size();
  while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9') --digits;
  *name = key.substr(0, digits);
  *channel = 0;
  if (digits == key.size()) return true;
  if (key.size() - digits > 3 || key[digits] == '0') return false;
  *channel = std::stoi(key.substr(digits));
  return true;
}

// Calls f on channel `channel` (1-based) of `channels`, or on every channel when it is 0, the
// channel number SplitChannelKey gives a key without a number.
template <typename Channels, typename F>
void ForChannel(Channels& channels, int channel, F f) {
  for (size_t i = 0; i < channels.size(); ++i)
    if (channel == 0 || static_cast<size_t>(channel) == i + 1) f(channels[i]);
}

// Cycles left before a command seen by the unit is answered.
class ReplyDelay {
 public:
  // A new command was seen: it is due after `cycles` further cycles (0: this cycle).
  void Start(int cycles) { m_left = cycles; }
  void Cancel() { m_left = -1; }
  bool Pending() const { return m_left >= 0; }
  int Left() const { return m_left; }
  // One cycle passed: true once, when the pending command is due.
  bool Due() {
    if (m_left < 0) return false;
    if (m_left > 0) {
      --m_left;
      return false;
    }
    m_left = -1;
    return true;
  }

 private:
  int m_left = -1;
};

}  // namespace sim
