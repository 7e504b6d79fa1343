/*
 * Finds unit heads that match a query and returns the board, line and slot of each. A blank query
 * finds nothing. One or two digits are taken as a link ID and matched against each unit's ID list.
 * Any other text is a case-insensitive substring search over the unit name, the type name and the
 * model.
 */
#include "config-tool/core/unitfind.h"

#include <cctype>
#include <string>

#include "config-tool/core/textfile.h"
#include "support/ini_syntax.h"

namespace vexacfg {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Contains(const std::string& text, const std::string& lowerPart) {
  return Lower(text).find(lowerPart) != std::string::npos;
}

// Whether the unit's comma list of IDs holds `id`.
bool HoldsId(const std::string& idList, int id) {
  StringList ids;
  TTextFileClass::SplitText(idList, ids);
  for (const auto& entry : ids)
    if (ToIntDef(entry, 0) == id) return true;
  return false;
}

}  // namespace

std::vector<TUnitPlace> FindUnits(const ConfigModel& model, std::string_view query) {
  std::vector<TUnitPlace> found;
  const std::string_view trimmed = ini::TrimBlanks(query);
  if (trimmed.empty()) return found;
  // "12" is an ID search, while "123" or "1a" search the text.
  const bool isId = trimmed.size() <= 2 && trimmed.find_first_not_of("0123456789") == std::string_view::npos;
  const int id = isId ? ToIntDef(std::string(trimmed), 0) : 0;
  const std::string part = Lower(trimmed);
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = model.DocBoards[b];
    if (!board.Used()) continue;
    for (int l = 0; l < board.LineCount && l < kLinesPerBoard; ++l)
      for (int s = 0; s < kSlotsPerLine; ++s) {
        const TStlRec& rec = model.Layout[b][l][s];
        if (!rec.IsUnitHead()) continue;
        // The unit name is built the same way as the unit column of the CSV export, so a name seen
        // there can be searched.
        const bool match = isId ? HoldsId(rec.IdList, id)
                                : Contains(FamilyName(rec.TypeIdx) + "_" + std::to_string(rec.UnitNo), part) ||
                                      Contains(rec.Info.TypeName, part) || Contains(rec.UnitType.Model, part);
        if (match) found.push_back({b, l, s});
      }
  }
  return found;
}

}  // namespace vexacfg
