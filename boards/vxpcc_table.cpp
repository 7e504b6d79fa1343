// First-generation PC Card, two boards of one line; the line's duplex and speed go to configuration word 1025 at every
// start.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::VXPcc),
    .boardName = "PCC-VXNK-MST",
    .dllName = "VXPcc.dll",
    .version = "1.04.2",
    .moduleName = "VXPcc",
    .objectName = "VXPccBrd",
    .access = MemoryAccess::kPerWord,
    .resetFirstWord = 1,
    .resetWordCount = 640,
    .interruptPreset = 0,
    .fullHalfDefault = 1,
    .bcr = BcrRule::kFullHalfTimes16,
    .duplex = DuplexOutput::kNone,
    .registerRecordBytes = 0,
    .infoRecordBytes = wire::kInfoRecord32Bytes,
    .configWord = true,
    .orStatusBits = true,
};

}  // namespace boards
