// Combined fieldbus and link PCI board, four boards of one line.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::MVXMst),
    .boardName = "LCX20 PCI-KBM-44",
    .dllName = "MVXMst.dll",
    .version = "1.00.0",
    .moduleName = "MVXMst",
    .objectName = "MVexaBrd",
    .access = MemoryAccess::kPerWordLength1,
    .resetFirstWord = 1,
    .resetWordCount = 703,
    .interruptPreset = 255,
    .fullHalfDefault = 1,
    .bcr = BcrRule::kFullHalfTimes16,
    .duplex = DuplexOutput::kControlWordBit5,
    .registerRecordBytes = wire::kRegRecord32,
    .infoRecordBytes = wire::kInfoRecord32Bytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
