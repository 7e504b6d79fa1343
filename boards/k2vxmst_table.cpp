// Controller on-board link, one board of one line.
#include "boards/board_table.h"

namespace boards {

// Per-word access: each word travels in its own 2-byte request, and a read longer than the link
// memory fails at once; with no register record, CFR and GNC requests return 12 without reaching
// the driver.
const BoardTable kBoardTable = {
    .type = wire::FindBoardType(wire::BoardType::K2VXMst),
    .boardName = "LCX20 K2-VXNK-MST",
    .dllName = "K2VXMst.dll",
    .version = "2.00.0",
    .moduleName = "K2VXMst",
    .objectName = "K2VXMstBrd",
    .access = MemoryAccess::kPerWord,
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
