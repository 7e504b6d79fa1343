// Controller option board on 64-bit systems, one board of one line.
#include "boards/board_table.h"

namespace boards {

// Register requests use the 24-byte record with the whole buffer address at byte 16; board
// information comes back as three words spread into the caller's record; the duplex writes GNC
// word 6 as 1 for full, else 0.
const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::K3VXMst64),
    .boardName = "LCX20 K3-VEXA-MST",
    .dllName = "K3VXMst64.dll",
    .version = "1.00.0",
    .moduleName = "K3VXMst64",
    .objectName = "K3VXMstBrd",
    .access = MemoryAccess::kOneCall,
    .resetFirstWord = 1,
    .resetWordCount = 703,
    .interruptPreset = 255,
    .fullHalfDefault = 0,
    .bcr = BcrRule::kFullHalfFlag,
    .duplex = DuplexOutput::kGncWrite6,
    .registerRecordBytes = wire::kRegRecord24,
    .infoRecordBytes = wire::kInfoShortBytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
