// PC Card with the second-generation link controller, two boards of one line.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::VX20Pcc),
    .boardName = "LCX20 PCC-VXNK-MST",
    .dllName = "VX20Pcc.dll",
    .version = "1.00.0",
    .moduleName = "VX20Pcc",
    .objectName = "VX20PccBrd",
    .access = MemoryAccess::kPerWord,
    .resetFirstWord = 1,
    .resetWordCount = 704,
    .interruptPreset = 255,
    .fullHalfDefault = 0,
    .bcr = BcrRule::kFullHalfFlag,
    .duplex = DuplexOutput::kWord1024WhenHalf,
    .registerRecordBytes = 0,
    .infoRecordBytes = wire::kInfoRecordBytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
