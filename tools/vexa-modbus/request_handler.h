// Answers one Modbus request that libmodbus received: reads come from one read of each line
// the request touches, so all its registers are of the same moment; writes go to the DIO
// units the gateway may write, through their exports, and only after the whole request was
// checked. libmodbus builds every reply and exception; this code only decides which.
#pragma once

#include <modbus.h>

#include <cstdint>
#include <vector>

#include "tools/vexa-modbus/gateway_link.h"
#include "tools/vexa-modbus/register_map.h"
#include "tools/vexactl/config.h"

namespace vexamodbus {

struct Counters {
  uint64_t requests = 0;    // requests answered (a reply or an exception)
  uint64_t exceptions = 0;  // of those, answered with an exception
  uint64_t closed = 0;      // connections closed: a malformed or stalled frame, too many clients, idle
  uint64_t writes = 0;      // requests that wrote
  uint64_t Refused() const { return exceptions + closed; }
};

class RequestHandler {
 public:
  // writable: per unit of config.units, whether the gateway may write it (DIO units opened).
  RequestHandler(const vexactl::Config& config, const RegisterMap& map, LinkAccess* link,
                 std::vector<bool> writable);
  ~RequestHandler();
  RequestHandler(const RequestHandler&) = delete;
  RequestHandler& operator=(const RequestHandler&) = delete;

  // Answers the request of `length` bytes libmodbus's modbus_receive put in `request` on ctx.
  // False when the connection is to be closed instead (the frame is not a well-formed request).
  bool Handle(modbus_t* ctx, const uint8_t* request, int length);
  Counters& counters() { return m_counters; }

 private:
  struct Range {
    Table table;
    int first;
    int count;
  };
  bool Fill(const Range& range);
  // The 192 words of line `index` of the map, with every count of `range` on it whole.
  bool ReadLineFor(const Range& range, int index, uint16_t* words);
  bool Writable(const Range& range) const;
  bool Write(const Range& range, const uint8_t* data, int function, uint16_t value);
  bool Exception(modbus_t* ctx, const uint8_t* request, unsigned code);

  const vexactl::Config& m_config;
  const RegisterMap& m_map;
  LinkAccess* m_link;
  std::vector<bool> m_writable;
  bool m_anyWritable = false;
  modbus_mapping_t* m_mapping = nullptr;  // what libmodbus answers from, filled per request
  Counters m_counters;
};

}  // namespace vexamodbus
