// PCI master board with the second-generation link controller, four boards of two lines.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::VX20Mst),
    .boardName = "LCX20 PCI-KBM-40,41,42,43",
    .dllName = "VX20Mst.dll",
    .version = "1.00.0",
    .moduleName = "VX20Mst",
    .objectName = "20VexaBrd",
    .access = MemoryAccess::kOneCall,
    .resetFirstWord = 1,
    .resetWordCount = 703,
    .interruptPreset = 0,
    .fullHalfDefault = 1,
    .bcr = BcrRule::kFullHalfTimes16,
    .duplex = DuplexOutput::kControlWordBits2And5,
    .registerRecordBytes = wire::kRegRecord64,
    .infoRecordBytes = wire::kInfoRecordBytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
