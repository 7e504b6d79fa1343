// Axis unit: commands on channels (JNo, 1-based), each on three consecutive IDs of the unit:
// the command ID (command word out, reply status in, ComErr in the status area) and two IDs
// carrying the parameter words out and the data words in. A 2-bit pair code, kept per JNo in the
// named mapping "<name>PairMap" shared by every process that opens the unit, ties each reply to
// its command: 0 before the first command, then 1, 2, 3, 1, ...
#pragma once

#include <cstdint>

#include "vexa/channel_locks.h"
#include "vexa/satellite.h"

class MapFile;

namespace vexa {

class VXAxsA : public VXSatellite {
 public:
  explicit VXAxsA(const UnitConfig& config) : VXSatellite(config) {}
  ~VXAxsA() override;

  // 9 when CheckInfo fails; 6 when a JNo lock cannot be made; 7 when the pair code mapping
  // cannot be made or an existing one is too small for this unit's JNos.
  int Create() override;
  void Destroy() override;
  // The base check, then jnoCount = idCount / 3, which must be at least 1.
  bool CheckInfo() override;

  // Each JNo operation gives 3 for a JNo outside 1..jnoCount before it takes the JNo's lock,
  // and holds the lock for the whole operation (a PutCommandEx through its reply wait).
  // Status and JData are written only when their part of the reply matched.
  uint32_t PutCommand(int jno, uint16_t cmd, uint16_t para1, uint16_t para2);
  uint32_t PutForm(int jno, int32_t cmd, uint16_t func, uint16_t para);
  // 0x11 when no reply carried the expected pair code within timeOutTimes × 200 ms.
  uint32_t PutCommandEx(int jno, int32_t cmd, uint16_t func, int32_t para, uint16_t* status, int32_t* jdata);
  // ComErr (the command ID's status word; 0 when it cannot be read) is always written.
  uint32_t GetAnswer(int jno, uint16_t* status, uint16_t* comErr);
  uint32_t GetAnswerWith(int jno, uint16_t* status, int32_t* jdata, uint16_t* comErr);
  // The unit's state outside a command: 0, 0x21 (data did not match), 0x22 (status did not) or
  // 0x20 (neither).
  uint32_t GetStatus(int jno, uint16_t* status, int32_t* jdata);
  // OR of the status words of the first 3 × jnoCount IDs; takes no lock.
  uint32_t GetCondition(uint32_t* condition);

  int JnoCount() const { return m_jnoCount; }

 private:
  bool ValidJno(int jno) const { return jno >= 1 && jno <= m_jnoCount; }
  // Advances the JNo's pair code past the codes of the unit's current command and reply words
  // and writes the three words with it, the command word last.
  // Caller holds the JNo's lock.
  void WriteCommand(int j, uint16_t cmdWord, uint16_t word1, uint16_t word2);
  // 0 when the reply status word carries pair code `expected` (stored in *status), else 0x20.
  // A word that cannot be read does not match.
  uint32_t ReadReply(int j, int expected, uint16_t* status);
  // 0 when both data words carry pair code `expected` (0: equal pair codes), JData stored in
  // *data; else 0x20.
  uint32_t ReadData(int j, int expected, int32_t* data);
  uint16_t ReadComErr(int j);

  int m_jnoCount = 0;
  ChannelLocks m_jnoLocks;  // m_jnoCount locks once Create made them
  MapFile* m_pairMap = nullptr;
  int32_t* m_pairCode = nullptr;  // [m_jnoCount], in m_pairMap
};

}  // namespace vexa
