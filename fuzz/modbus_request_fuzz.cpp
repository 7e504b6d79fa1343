// The gateway's request handling on arbitrary frames, as libmodbus hands them over (at most one
// TCP frame): it never reads past the frame and never writes anything but the output word of
// the one unit it may write; a read-only gateway writes nothing at all. The replies go to a
// context without a connection, so every send fails and the handler asks to close.
#include <modbus.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/vexa-modbus/register_map.h"
#include "tools/vexa-modbus/request_handler.h"

using fuzzutil::Require;

namespace {

// The lines from memory, changing every other read (so that a count's high word is seen to
// move and read again); writes are recorded, not carried out.
class MemoryLink : public vexamodbus::LinkAccess {
 public:
  bool ReadLine(int, int line, uint16_t words[192]) override {
    const int moved = m_reads++ / 2;
    for (int i = 0; i < 192; ++i) words[i] = static_cast<uint16_t>(line * 1000 + i + moved);
    return true;
  }
  uint32_t WriteDio(int unit, uint16_t) override {
    written.push_back(unit);
    return 0;
  }
  uint32_t ReadDioOutput(int, uint16_t* value) override {
    *value = 0;
    return 0;
  }
  std::vector<int> written;

 private:
  int m_reads = 0;
};

vexactl::UnitConfigEntry Unit(const char* section, int kind, int number, int line, std::vector<int> ids) {
  vexactl::UnitConfigEntry u;
  u.section = section;
  u.kind = kind;
  u.unit = number;
  u.board = 1;
  u.line = line;
  u.ids = std::move(ids);
  return u;
}

const vexactl::Config& SampleConfig() {
  static const vexactl::Config config = [] {
    vexactl::Config c;
    vexactl::BoardConfig b;
    b.number = 1;
    b.kind = "VX20Mst";
    b.lineMax = 2;
    b.stlMax = {21, 27};
    c.boards.push_back(b);
    c.units = {Unit("DIO_1", 1, 1, 1, {1}), Unit("DIO_2", 1, 2, 1, {2}), Unit("ADA_1", 2, 1, 1, {10, 11}),
               Unit("ENC_1", 4, 1, 1, {16, 17, 18, 19, 20, 21}), Unit("DIO_3", 1, 3, 2, {5}),
               Unit("SIO_1", 5, 1, 2, {20, 21, 22, 23})};
    return c;
  }();
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > MODBUS_TCP_MAX_ADU_LENGTH) return 0;
  static modbus_t* ctx = modbus_new_tcp("127.0.0.1", 1502);
  const vexactl::Config& config = SampleConfig();
  static const vexamodbus::RegisterMap map = vexamodbus::BuildRegisterMap(config);
  // The frame in a buffer of its own size, so that a read past it is an ASan report.
  std::vector<uint8_t> frame(data, data + size);
  const bool writer = (data[0] & 1) != 0;
  std::vector<bool> writable(config.units.size(), false);
  writable[0] = writer;  // DIO_1
  MemoryLink link;
  vexamodbus::RequestHandler handler(config, map, &link, writable);
  handler.Handle(ctx, frame.data(), static_cast<int>(frame.size()));
  for (int unit : link.written) Require(writer && unit == 1, "only the writable unit is written");
  const vexamodbus::Counters& c = handler.counters();
  Require(c.writes <= c.requests && c.exceptions <= c.requests, "counters add up");
  return 0;
}
