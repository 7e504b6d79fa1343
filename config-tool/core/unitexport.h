// The units of a document as rows for commissioning documents: the CSV file and the printed
// unit list.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "config-tool/core/model.h"

namespace vexacfg {

// One unit: board number, line, IDs, section name, kind, model, product name.
using TUnitRow = std::array<std::string, 7>;

// The captions of the columns.
const TUnitRow& UnitRowCaptions();

// Every unit of the used lines of model.DocBoards (at its head slot), in board, line and
// slot order.
std::vector<TUnitRow> UnitRows(const ConfigModel& model);

// The CSV file: a caption row, then a row per unit; CR LF line ends, fields quoted where
// they hold a comma, a quote or a line break; UTF-8 with a byte order mark, which spreadsheet
// programs need to read Japanese text as UTF-8.
std::string UnitListCsv(const ConfigModel& model);

}  // namespace vexacfg
