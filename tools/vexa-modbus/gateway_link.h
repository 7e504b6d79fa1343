// How the gateway reaches the link: libVexa loaded as an observer (read-only: it starts nothing,
// opens no unit and does not count among the applications that keep the lines started), or as
// an application that opens the DIO units it may write and writes them through their exports.
// Words are read a whole line at a time through the board library libVexa loaded, as
// vexactl status does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vexactl/config.h"
#include "tools/vexactl/link.h"

namespace vexamodbus {

// What request handling needs from the link (a fuzz target serves it from memory).
class LinkAccess {
 public:
  virtual ~LinkAccess() = default;
  // The 192 words of a line (status 0..63, output 64..127, input 128..191); false when the
  // line cannot be read, is not started or its link is down.
  virtual bool ReadLine(int board, int line, uint16_t words[192]) = 0;
  // A DIO unit's output word, written and read back through the unit's exports (VX_ codes).
  virtual uint32_t WriteDio(int unit, uint16_t value) = 0;
  virtual uint32_t ReadDioOutput(int unit, uint16_t* value) = 0;
};

class GatewayLink : public LinkAccess {
 public:
  ~GatewayLink() override { Detach(); }
  // Loads libVexa; with writeUnits (unit numbers of DIO units) as an application that opens
  // them, else as an observer. False with *error.
  bool Attach(const vexactl::Config& config, const std::vector<int>& writeUnits, std::string* error);
  // Closes the units and unloads libVexa (as the last application, that stops the lines).
  void Detach();
  // An observer that loaded libVexa before its boards could be opened (no device yet) loads it
  // again once an application holds it: libVexa opens its boards only as it loads.
  void Refresh(const vexactl::Config& config);

  bool ReadLine(int board, int line, uint16_t words[192]) override;
  uint32_t WriteDio(int unit, uint16_t value) override;
  uint32_t ReadDioOutput(int unit, uint16_t* value) override;

 private:
  vexactl::Presence m_presence;
  vexactl::VexaLibrary m_vexa;
  bool m_loaded = false;
  std::vector<vexactl::BoardConfig> m_boards;
  std::vector<vexactl::BoardLibrary> m_libraries;  // beside m_boards; handle nullptr when not open
  std::vector<int> m_open;                         // DIO units opened
};

}  // namespace vexamodbus
