// PCI master board with the second-generation link controller, four boards of two lines.
#include "boards/board_table.h"

namespace boards {

const BoardTable kBoardTable = {
    .libName = "VX20Mst",
    .boardName = "LCX20 PCI-KBM-40,41,42,43",
    .dllName = "VX20Mst.dll",
    .version = "1.00.0",
    .moduleName = "VX20Mst",
    .objectName = "20VexaBrd",
    .deviceBase = "\\\\.\\VX20Drv",
    .boardCount = 4,
    .lineCount = 2,
    .lineWindowWords = 2048,
    .resetFirstWord = 1,
    .resetWordCount = 703,
    .interruptPreset = 0,
    .fullHalfDefault = 1,
};

}  // namespace boards
