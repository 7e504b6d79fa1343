// Digital I/O unit: one input word and one output word on its first ID; further IDs are idle.
//
// Settings: input=<word> (the unit's 16 inputs), loopback=on|off (inputs follow the outputs),
// status=<word> (the status word it reports; 0 is healthy), silent=on|off (stops answering:
// the input word keeps its last value; the link then reports the ID as not answering).
#include <cstdio>

#include "sim/unit_model.h"

namespace sim {
namespace {

class DioModel : public UnitModel {
 public:
  explicit DioModel(int id) : m_id(id) {}

  void Cycle(LineWords& words) override {
    m_output = words.Output(m_id);
    if (m_silent) return;
    words.SetInput(m_id, m_loopback ? m_output : m_input);
    words.SetStatus(m_id, m_status);
  }

  bool Set(const std::string& key, const std::string& value, std::string* error) override {
    long long n = 0;
    bool on = false;
    if (key == "input" && ParseSettingNumber(value, 0, 0xFFFF, &n)) {
      m_input = static_cast<uint16_t>(n);
    } else if (key == "status" && ParseSettingNumber(value, 0, 0xFFFF, &n)) {
      m_status = static_cast<uint16_t>(n);
    } else if (key == "loopback" && ParseSettingSwitch(value, &on)) {
      m_loopback = on;
    } else if (key == "silent" && ParseSettingSwitch(value, &on)) {
      m_silent = on;
    } else {
      *error = "DIO: bad setting " + key + "=" + value + " (input, status: 0..0xFFFF; loopback, silent: on|off)";
      return false;
    }
    return true;
  }

  std::string Describe() const override {
    char text[160];
    std::snprintf(text, sizeof text, "id %d: in %04Xh out %04Xh status %04Xh%s%s", m_id,
                  m_loopback ? m_output : m_input, m_output, m_status, m_loopback ? " loopback" : "",
                  m_silent ? " silent" : "");
    return text;
  }

 private:
  int m_id;
  uint16_t m_input = 0;
  uint16_t m_output = 0;
  uint16_t m_status = 0;
  bool m_loopback = false;
  bool m_silent = false;
};

}  // namespace

std::unique_ptr<UnitModel> MakeDioModel(const UnitWiring& wiring, std::string*) {
  return std::make_unique<DioModel>(wiring.ids.front());
}

}  // namespace sim
