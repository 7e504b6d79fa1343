// Digital I/O unit: 16 inputs and 16 outputs as one input and one output word of its first ID.
#pragma once

#include <cstdint>

#include "vexa/satellite.h"

class SmphCtrl;

namespace vexa {

class VXDio : public VXSatellite {
 public:
  explicit VXDio(const UnitConfig& config) : VXSatellite(config) {}
  ~VXDio() override;

  int Create() override;
  void Destroy() override;

  uint32_t InData(uint16_t* data);
  uint32_t InDataBit(int bitNo, int* bit);
  uint32_t OutData(uint16_t data);
  uint32_t OutDataBit(int bitNo, int bit);
  uint32_t InOData(uint16_t* data);
  uint32_t InODataBit(int bitNo, int* bit);
  uint32_t GetCondition(uint32_t* condition);

 private:
  uint32_t ReadBit(int area, int bitNo, int* bit);

  SmphCtrl* m_smph = nullptr;
};

}  // namespace vexa
