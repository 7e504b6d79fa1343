// Finding units of the layout by what the user calls them: section name (DIO_1), kind (DIO4),
// model (KVD16N) or an ID the unit occupies.
#pragma once

#include <string_view>
#include <vector>

#include "config-tool/core/model.h"

namespace vexacfg {

struct TUnitPlace {
  int Board = 0;  // 0-based board row, line and head slot
  int Line = 0;
  int Slot = 0;
  bool operator==(const TUnitPlace&) const = default;
};

// The head slots of the used lines of model.DocBoards whose unit matches `query`, in board,
// line and slot order. A query of digits only is an ID (1..63) the unit occupies; any other
// query matches, ignoring case, a part of the section name, the kind or the model. Blanks
// around the query are ignored; an empty query matches nothing.
std::vector<TUnitPlace> FindUnits(const ConfigModel& model, std::string_view query);

}  // namespace vexacfg
