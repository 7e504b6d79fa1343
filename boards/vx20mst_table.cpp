// PCI master board with the second-generation link controller, four boards of two lines.
#include "boards/board_table.h"
#include "support/wire/board_types.h"

namespace boards {

namespace {
constexpr const wire::BoardTypeRow& kType = *wire::FindBoardType(wire::BoardType::VX20Mst);
}  // namespace

const BoardTable kBoardTable = {
    .libName = kType.name,
    .boardName = "LCX20 PCI-KBM-40,41,42,43",
    .dllName = "VX20Mst.dll",
    .version = "1.00.0",
    .moduleName = kType.name,
    .objectName = "20VexaBrd",
    .deviceBase = kType.deviceBase,
    .boardCount = kType.boards,
    .lineCount = kType.lines,
    .lineWindowWords = static_cast<int>(kType.lineWindowWords),
    .resetFirstWord = 1,
    .resetWordCount = 703,
    .interruptPreset = 0,
    .fullHalfDefault = 1,
};

}  // namespace boards
