// PCI Express board, four boards of two lines; line 1 starts at word 1024, the switch is in GNC word 6.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::VX20eMst),
    .boardName = "LCX20 VEXA-PCIE-MST",
    .dllName = "VX20eMst.dll",
    .version = "1.00.0",
    .moduleName = "VX20eMst",
    .objectName = "VX20eMstBrd",
    .access = MemoryAccess::kOneCall,
    .resetFirstWord = 1,
    .resetWordCount = 703,
    .interruptPreset = 255,
    .fullHalfDefault = 0,
    .bcr = BcrRule::kFullHalfFlag,
    .duplex = DuplexOutput::kGncBit6,
    .registerRecordBytes = wire::kRegRecord24,
    .infoRecordBytes = wire::kInfoShortBytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
