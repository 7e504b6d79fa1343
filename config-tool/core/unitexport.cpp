/*
 * Turns the document's placed units into text rows and a CSV file. UnitRows walks used boards,
 * their configured lines and every slot, and emits one row per unit head. UnitListCsv writes the
 * byte order mark and a caption row, then each unit row, through AppendRow.
 */
#include "config-tool/core/unitexport.h"

namespace vexacfg {

namespace {

void AppendField(std::string& out, const std::string& field) {
  // Fields are quoted only when needed, with inner quotes doubled: a"b,c becomes "a""b,c".
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendRow(std::string& out, const TUnitRow& row) {
  for (size_t i = 0; i < row.size(); ++i) {
    if (i) out += ',';
    AppendField(out, row[i]);
  }
  out += "\r\n";
}

}  // namespace

const TUnitRow& UnitRowCaptions() {
  static const TUnitRow captions{"ボード", "ライン", "ID", "ユニット", "種類", "型式", "製品名"};
  return captions;
}

std::vector<TUnitRow> UnitRows(const ConfigModel& model) {
  std::vector<TUnitRow> rows;
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = model.DocBoards[b];
    if (!board.Used()) continue;
    for (int l = 0; l < board.LineCount && l < kLinesPerBoard; ++l)
      for (int s = 0; s < kSlotsPerLine; ++s) {
        const TStlRec& rec = model.Layout[b][l][s];
        if (!rec.IsUnitHead()) continue;
        // The board column is BoardNo, not the index b, and lines are 1-based. The unit column is
        // the family name plus UnitNo, so RenumberUnits must have run first.
        rows.push_back({std::to_string(board.BoardNo), std::to_string(l + 1), rec.IdList,
                        FamilyName(rec.TypeIdx) + "_" + std::to_string(rec.UnitNo), rec.Info.TypeName,
                        rec.UnitType.Model, rec.UnitType.Name});
      }
  }
  return rows;
}

std::string UnitListCsv(const ConfigModel& model) {
  std::string out = "\xEF\xBB\xBF";
  AppendRow(out, UnitRowCaptions());
  for (const TUnitRow& row : UnitRows(model)) AppendRow(out, row);
  return out;
}

}  // namespace vexacfg
