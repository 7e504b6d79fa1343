// Controller expansion board, two boards of one line.
#include "boards/board_table.h"

namespace boards {

// Per-call access with no register record: every CFR and GNC request returns 12 without reaching
// the driver, the switch reads 0, and the duplex goes to word 1026 of the line, 1 for full.
const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::K1EVXMst),
    .boardName = "PCI-K1E-VEXA",
    .dllName = "K1EVXMst.dll",
    .version = "1.02.0",
    .moduleName = "K1EVXMst",
    .objectName = "K1EVXBrd",
    .access = MemoryAccess::kOneCall,
    .resetFirstWord = 1,
    .resetWordCount = 704,
    .interruptPreset = 255,
    .fullHalfDefault = 0,
    .bcr = BcrRule::kFullHalfFlag,
    .duplex = DuplexOutput::kWord1026WhenFull,
    .registerRecordBytes = 0,
    .infoRecordBytes = wire::kInfoRecord32Bytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
