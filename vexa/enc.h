// Encoder (counter) unit. Each channel takes a group of consecutive IDs: the command/status ID
// and the data IDs (model "ENC": one, 16-bit signed data; any other model: two, 32-bit data as
// high word then low word). A channel is used only through commands: parameter words first, the
// command code last, acknowledged by the unit echoing the code with bit 7 set.
#pragma once

#include <cstdint>

#include "vexa/channel_locks.h"
#include "vexa/satellite.h"

namespace vexa {

class VXEnc : public VXSatellite {
 public:
  explicit VXEnc(const UnitConfig& config) : VXSatellite(config) {}
  ~VXEnc() override;

  int Create() override;
  void Destroy() override;
  // The base check, then the channel layout of the model; false when no whole channel fits.
  bool CheckInfo() override;

  // One command on channel ch (0-based) under the channel's semaphore: 0 with the unit's status
  // and data, 3 for a channel out of range, 17 when the unit does not acknowledge (or its 32-bit
  // data keep changing) within the time-out. *status and *data are written only on 0.
  uint32_t PutCommand(int ch, uint16_t cmd, int32_t para, uint16_t* status, int32_t* data);
  // OR of the status words of every ID that belongs to a channel; no lock.
  uint32_t GetCondition(uint32_t* condition);

  int idsPerChannel = 0;
  int channelCount = 0;

 private:
  bool Wide() const { return idsPerChannel == 3; }
  void WriteCommand(int ch, uint16_t cmd, int32_t para);
  uint32_t WaitReply(int ch, uint16_t cmd);
  uint32_t WaitData(int ch, uint16_t* status, int32_t* data);

  ChannelLocks m_smph;  // channelCount locks once Create made them
};

}  // namespace vexa
