// Compact analog unit on one ID: four inputs and two outputs multiplexed over that ID's output
// and input word. An input select (bits 12..13 the input, bit 14 the filter) is answered by the
// select bits echoed over the input's 12-bit value; an output write (value in bits 4..15, the
// output in bit 3) by the output's number in bit 1. All channels share the one output word, so
// every select and write holds the unit's semaphore.
#pragma once

#include <cstdint>

#include "vexa/satellite.h"

class SmphCtrl;

namespace vexa {

class VXAdaC : public VXSatellite {
 public:
  explicit VXAdaC(const UnitConfig& config) : VXSatellite(config) {}
  ~VXAdaC() override;

  int Create() override;
  void Destroy() override;

  // Channels are 0-based; 3 for one out of range, 17 when the unit does not answer in time.
  uint32_t InValue(int ch, int* value);
  uint32_t OutValue(int ch, uint16_t value);
  // Keeps the filter choice of input ch for this process (1 = on, anything else off) and
  // selects the input once.
  uint32_t SetFilter(int ch, int filter);
  uint32_t GetCondition(uint32_t* condition);

  int filterSel[4] = {};

 private:
  // Caller holds the unit's semaphore.
  uint32_t SelectInput(int ch, uint16_t* word);
  uint32_t WriteOutput(int ch, uint16_t value);
  uint32_t Exchange(uint16_t out, uint16_t mask, uint16_t answer, bool isWrite, uint16_t* word);
  uint32_t Await(uint16_t mask, uint16_t answer, bool staleFits, uint16_t stale, uint16_t* word);
  // The select word of input ch with this process's filter choice for it.
  uint16_t SelectWord(int ch) const;

  SmphCtrl* m_smph = nullptr;
};

}  // namespace vexa
