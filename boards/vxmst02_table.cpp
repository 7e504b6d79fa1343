// First-generation PCI master board, four boards of two lines.
#include "boards/board_table.h"

namespace boards {

// No duplex output and no register record: duplex reaches the board only through the BCR, where
// fullHalf counts times 16 (fullHalf 1, longFrame 2 gives 512 + 16 + the speed code); CFR and GNC
// requests return 12.
const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::VXMst02),
    .boardName = "PCI-KBM-50, PCI-KBM-52, PCI-KBM-53",
    .dllName = "VXMst02.dll",
    .version = "1.04.0",
    .moduleName = "VXMst02",
    .objectName = "Vexa2Brd",
    .access = MemoryAccess::kOneCall,
    .resetFirstWord = 1,
    .resetWordCount = 640,
    .interruptPreset = 0,
    .fullHalfDefault = 1,
    .bcr = BcrRule::kFullHalfTimes16,
    .duplex = DuplexOutput::kNone,
    .registerRecordBytes = 0,
    .infoRecordBytes = wire::kInfoRecord32Bytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
