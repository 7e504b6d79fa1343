// Slave-unit models of the virtual link: the unit side of every unit handshake.
//
// The link simulator runs, once per link cycle and for every unit of every live line, the model
// of that unit on the unit's words of the line window. A model reads what the master wrote
// (output area), answers in the input area and the status area, and keeps whatever state its
// protocol needs between cycles. Models never call the operating system; the simulator serialises
// Cycle, Set and Describe of one model (they are never called at the same time).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/wire/device_image.h"
#include "support/wire/line_window.h"

namespace sim {

// The words of one line window of a device as its units see them. IDs outside 1..63 read 0 and
// are not written.
class LineWords {
 public:
  LineWords(wire::DeviceImage image, uint32_t windowWord) : m_image(image), m_window(windowWord) {}

  uint16_t Output(int id) const { return Valid(id) ? m_image.PeekWord(m_window + wire::kAreaOutput + id) : 0; }
  uint16_t Input(int id) const { return Valid(id) ? m_image.PeekWord(m_window + wire::kAreaInput + id) : 0; }
  uint16_t Status(int id) const { return Valid(id) ? m_image.PeekWord(m_window + wire::kAreaStatus + id) : 0; }
  void SetInput(int id, uint16_t value) {
    if (Valid(id)) m_image.PokeWord(m_window + wire::kAreaInput + id, value);
  }
  void SetStatus(int id, uint16_t value) {
    if (Valid(id)) m_image.PokeWord(m_window + wire::kAreaStatus + id, value);
  }

 private:
  static bool Valid(int id) { return id >= 1 && id <= wire::kMaxLinkId; }
  wire::DeviceImage m_image;
  uint32_t m_window;
};

// One configured unit: what the unit section of Vexa.ini says about it.
struct UnitWiring {
  int kind = 0;          // wire::UnitKind
  int unit = 0;          // unit number 1..1024
  std::string model;     // Kind key as written ("ENCA", "enc", ...); may be empty
  int board = 0;         // 1-based
  int line = 0;          // 1-based
  std::vector<int> ids;  // link IDs in channel order, each 1..63
};

class UnitModel {
 public:
  virtual ~UnitModel() = default;

  // One link cycle of the unit: read the master's output words, advance the unit's state and
  // write its input and status words.
  virtual void Cycle(LineWords& words) = 0;

  // Applies one behaviour setting (a key of the unit's VexaSim.ini section or a control command,
  // key in lower case). False with *error set when the key is not the model's or the value is
  // malformed; nothing changes then.
  virtual bool Set(const std::string& key, const std::string& value, std::string* error) = 0;

  // The unit's state for a person: one line per channel (values, handshake state, faults).
  virtual std::string Describe() const = 0;
};

// Parses a setting's number: decimal, 0x hexadecimal or a trailing h/H ("1A2Bh"); false when the
// text is not wholly a number or lies outside [min, max].
bool ParseSettingNumber(const std::string& text, long long min, long long max, long long* out);
// Parses a setting's switch: 1/0, on/off, yes/no, true/false (any case).
bool ParseSettingSwitch(const std::string& text, bool* out);

// Builds the model of a unit. Null with *error set when the kind has no model or the unit's IDs
// do not fit its kind.
std::unique_ptr<UnitModel> MakeUnitModel(const UnitWiring& wiring, std::string* error);

// Models by kind, called by MakeUnitModel after the IDs were checked against 1..63.
std::unique_ptr<UnitModel> MakeDioModel(const UnitWiring& wiring, std::string* error);
std::unique_ptr<UnitModel> MakeAdaModel(const UnitWiring& wiring, std::string* error);
std::unique_ptr<UnitModel> MakeAxsaModel(const UnitWiring& wiring, std::string* error);
// Model "ENC" (any case): two IDs per channel and 16-bit data; any other model: three IDs, 32 bits.
std::unique_ptr<UnitModel> MakeEncModel(const UnitWiring& wiring, std::string* error);
std::unique_ptr<UnitModel> MakeSioModel(const UnitWiring& wiring, std::string* error);
std::unique_ptr<UnitModel> MakeAdacModel(const UnitWiring& wiring, std::string* error);

}  // namespace sim
