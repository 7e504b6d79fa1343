// Controller option board, one board of one line. It names itself K3K3VXMst (VX_dllname, log lines, board objects)
// while its file, INI, log and banners use K3VXMst.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::K3VXMst),
    .boardName = "LCX20 K3-VEXA-MST",
    .dllName = "K3K3VXMst.dll",
    .version = "1.00.0",
    .moduleName = "K3K3VXMst",
    .objectName = "K3K3VXMstBrd",
    .access = MemoryAccess::kOneCall,
    .resetFirstWord = 1,
    .resetWordCount = 703,
    .interruptPreset = 255,
    .fullHalfDefault = 0,
    .bcr = BcrRule::kFullHalfFlag,
    .duplex = DuplexOutput::kGncWrite6,
    .registerRecordBytes = wire::kRegRecord32,
    .infoRecordBytes = wire::kInfoRecord32Bytes,
    .configWord = false,
    .orStatusBits = false,
};

}  // namespace boards
