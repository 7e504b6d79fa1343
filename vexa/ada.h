// Analog unit: one ID per channel. In data mode a channel's 12-bit input travels in its input
// word and its 12-bit output in its output word. The same words carry commands: a code in bits
// 13..15 of the output word (parameter in bits 0..11) puts the channel into command mode, the
// unit answers with the code in bits 13..15 of the input word, and leaves command mode once the
// output word holds data again.
#pragma once

#include <cstdint>
#include <memory>

#include "support/mapfile.h"
#include "vexa/channel_locks.h"
#include "vexa/satellite.h"

namespace vexa {

class VXAda : public VXSatellite {
 public:
  explicit VXAda(const UnitConfig& config) : VXSatellite(config) {}
  ~VXAda() override;

  int Create() override;
  void Destroy() override;
  // The base check, then one channel per ID.
  bool CheckInfo() override;

  // Plain word access on channel ch (0-based): 3 for a channel out of range, else 0 whatever the
  // word access gave. Reads take no lock and write *word (the 12-bit variants *value, bits 0..11)
  // only when the word could be read; a write holds the channel's semaphore.
  uint32_t ReadInput(int ch, uint16_t* word) { return Read(AreaInput, ch, word, nullptr); }
  uint32_t ReadInputValue(int ch, int* value) { return Read(AreaInput, ch, nullptr, value); }
  uint32_t ReadOutput(int ch, uint16_t* word) { return Read(AreaOutput, ch, word, nullptr); }
  uint32_t ReadOutputValue(int ch, int* value) { return Read(AreaOutput, ch, nullptr, value); }
  uint32_t WriteOutput(int ch, uint16_t word);
  // OR of every channel's status word; no lock.
  uint32_t GetCondition(uint32_t* condition);

  // One command on channel ch under the channel's semaphore: keeps the output word, writes
  // cmd | (para & 0x0FFF), waits for the code in bits 13..15 of the input word and stores that
  // word at *reply, restores the kept output word whatever happened, then waits for the unit to
  // leave command mode. 3 for a channel out of range; 17 when the unit does not answer (*reply
  // untouched) or answers but stays in command mode (*reply already holds the answer).
  // The kept word is also recorded in the unit's keep table ("<unit>KeepMap", shared by every
  // process that opens the unit) until it is restored: a command that takes the channel over
  // from a process that died inside its own command first restores that word and waits for
  // data mode, so it neither keeps a command word as data nor takes a stale reply.
  uint32_t PutCommand(int ch, uint16_t cmd, uint16_t para, uint16_t* reply);

  int channelCount = 0;

 private:
  bool Valid(int ch) const { return ch >= 0 && ch < channelCount; }
  uint32_t Read(int area, int ch, uint16_t* word, int* value);
  uint32_t WaitReply(int ch, uint16_t code, uint16_t* reply);
  // Takes the channel's lock; after a holder died, ends that holder's command first.
  void LockChannel(int ch);
  void SetKept(int ch, uint32_t entry);

  ChannelLocks m_smph;  // channelCount locks once Create made them
  std::unique_ptr<MapFile> m_keepMap;
  uint32_t* m_kept = nullptr;  // [channelCount] in m_keepMap: kKeeping | word during a command, else 0
};

}  // namespace vexa
