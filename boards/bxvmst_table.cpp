// First-generation PCI board that combines the second network family with one link line, four boards.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::BxVMst),
    .boardName = "PCI-KBM-31",
    .dllName = "BxVMst.dll",
    .version = "1.00.0",
    .moduleName = "BxVMst",
    .objectName = "BXVBrd",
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
