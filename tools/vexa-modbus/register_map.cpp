/*
 * Builds the gateway's Modbus address tables from Vexa.ini and prints them. BuildRegisterMap walks
 * the units in file order. Refusal rejects a unit whose kind, board, line or IDs cannot be placed,
 * or one that reuses an ID an earlier unit already holds, so the earlier unit keeps it. Each
 * accepted ID is Put into the tables at addresses derived from Slot, and encoder units also get
 * two-register counts from PutCounts. Tables grow to their highest written address, and the gaps
 * hold Cells with unit -1, which At and both printers skip.
 */
#include "tools/vexa-modbus/register_map.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "support/board_part.h"
#include "support/wire/unit_kinds.h"

namespace vexamodbus {
namespace {

// IDs run 1..63, so area + id stays inside the 64-word block of its Area.
constexpr int kMaxId = 63;

// Grows the table to address + 1, filling the gap with unmapped Cells. A second Put on the same
// address overwrites the first, so duplicate IDs have to be refused beforehand by Refusal.
void Put(RegisterMap* map, Table table, int address, const Cell& cell) {
  std::vector<Cell>& t = map->tables[static_cast<int>(table)];
  if (t.size() <= static_cast<size_t>(address)) t.resize(address + 1);
  t[address] = cell;
}

// Returns the position of (board, line) in map->lines, appending the pair the first time it is
// seen; Cell::line stores this position.
int LineIndex(RegisterMap* map, int board, int line) {
  const auto at = std::make_pair(board, line);
  auto it = std::find(map->lines.begin(), map->lines.end(), at);
  if (it != map->lines.end()) return static_cast<int>(it - map->lines.begin());
  map->lines.push_back(at);
  return static_cast<int>(map->lines.size() - 1);
}

// Why a unit cannot be mapped, "" when it can.
std::string Refusal(const vexactl::Config& config, const vexactl::UnitConfigEntry& u, const RegisterMap& map) {
  // Serial units are refused first, before their board, line or IDs are looked at.
  if (u.kind == wire::kUnitSio) return "serial unit: its words carry a byte stream, not values";
  bool lineConfigured = false;
  for (const vexactl::BoardConfig& b : config.boards)
    lineConfigured = lineConfigured || (b.number == u.board && u.line >= 1 && u.line <= b.lineMax);
  if (u.board < 1 || u.board > vexaini::kMaxBoards || u.line < 1 || u.line > vexaini::kMaxLines || !lineConfigured)
    return "board " + std::to_string(u.board) + " line " + std::to_string(u.line) + " not configured";
  if (u.ids.empty()) return "no ID";
  for (int id : u.ids) {
    if (id < 1 || id > kMaxId) return "ID " + std::to_string(id) + " outside 1.." + std::to_string(kMaxId);
    // Every accepted ID already has a cell at its slot in the input table. An ID shared by two
    // units therefore stays with the earlier one, and the later unit is refused as a whole.
    const Cell* other = map.At(Table::kInput, Slot(u.board, u.line, id));
    if (other != nullptr)
      return "ID " + std::to_string(id) + " already mapped by " + config.units[other->unit].section;
  }
  return "";
}

// An encoder's channels take consecutive IDs: Kind "ENC" two (command/status, 16-bit data),
// any other three (command/status, data bits 16..31, bits 0..15); IDs after the last whole
// channel are idle.
void PutCounts(RegisterMap* map, const vexactl::UnitConfigEntry& u, int unit, int line, WordOrder order) {
  // The Kind key is compared without regard to case, so "enc" also has two IDs per channel. With
  // IDs 10..14 this gives channels (10,11) and (12,13), and 14 stays idle. Any other encoder with
  // IDs 10..15 gives (10,11,12) and (13,14,15).
  const bool narrow = strcasecmp(u.kindKey.c_str(), "ENC") == 0;
  const size_t per = narrow ? 2 : 3;
  for (size_t k = 0; k + per <= u.ids.size(); k += per) {
    Cell cell{unit, line, u.ids[k], Area::kInput, -1};
    cell.count = true;
    cell.highId = narrow ? 0 : u.ids[k + 1];
    cell.lowId = u.ids[k + per - 1];
    const int address = kCountBase + 2 * Slot(u.board, u.line, u.ids[k]);
    cell.highHalf = true;
    Put(map, Table::kInput, order == WordOrder::kHighFirst ? address : address + 1, cell);
    cell.highHalf = false;
    Put(map, Table::kInput, order == WordOrder::kHighFirst ? address + 1 : address, cell);
  }
}

std::string KindName(const vexactl::UnitConfigEntry& u) {
  const char* name = wire::UnitKindName(u.kind);
  return name != nullptr ? name : "?";
}

}  // namespace

int Slot(int board, int line, int id) { return ((board - 1) * vexaini::kMaxLines + (line - 1)) * kMaxId + (id - 1); }

const Cell* RegisterMap::At(Table table, int address) const {
  const std::vector<Cell>& t = tables[static_cast<int>(table)];
  // Negative addresses, addresses past the end and gaps all give nullptr alike.
  if (address < 0 || static_cast<size_t>(address) >= t.size() || !t[address].Mapped()) return nullptr;
  return &t[address];
}

bool RegisterMap::AllMapped(Table table, int first, int count) const {
  for (int a = first; a < first + count; ++a)
    if (At(table, a) == nullptr) return false;
  // A count of zero or less gives false even though the loop finds nothing missing.
  return count > 0;
}

RegisterMap BuildRegisterMap(const vexactl::Config& config, WordOrder order) {
  RegisterMap map;
  for (size_t i = 0; i < config.units.size(); ++i) {
    const vexactl::UnitConfigEntry& u = config.units[i];
    const std::string refusal = Refusal(config, u, map);
    if (!refusal.empty()) {
      map.unmapped.push_back({u.section, refusal});
      continue;
    }
    const int line = LineIndex(&map, u.board, u.line);
    for (int id : u.ids) {
      const int slot = Slot(u.board, u.line, id);
      // One cell is reused, with only its area changed, for the input word at slot, the status
      // word at kStatusBase + slot and the output word in the holding table at slot.
      Cell cell{static_cast<int>(i), line, id, Area::kInput, -1};
      Put(&map, Table::kInput, slot, cell);
      cell.area = Area::kStatus;
      Put(&map, Table::kInput, kStatusBase + slot, cell);
      cell.area = Area::kOutput;
      Put(&map, Table::kHolding, slot, cell);
      if (u.kind != wire::kUnitDio) continue;
      // Only DIO IDs get bit addresses, 16 per ID: slot 63 gives coils and discrete inputs
      // 1008..1023.
      for (int k = 0; k < 16; ++k) {
        Put(&map, Table::kDiscreteInput, 16 * slot + k, Cell{static_cast<int>(i), line, id, Area::kInput, k});
        Put(&map, Table::kCoil, 16 * slot + k, Cell{static_cast<int>(i), line, id, Area::kOutput, k});
      }
    }
    // Counts are placed from kCountBase onward, after the unit's own words.
    if (u.kind == wire::kUnitEnc) PutCounts(&map, u, static_cast<int>(i), line, order);
  }
  return map;
}

const char* TableName(Table table) {
  switch (table) {
    case Table::kCoil:
      return "coil";
    case Table::kDiscreteInput:
      return "discrete_input";
    case Table::kHolding:
      return "holding_register";
    case Table::kInput:
      // kInput, and any value outside the enum, ends at the return below.
      break;
  }
  return "input_register";
}

// What an address shows, as the map prints it.
static std::string WordName(const Cell& c) {
  // Count cells are named by which half they show, not by their Area.
  if (c.count) return c.highHalf ? "count_high" : "count_low";
  return AreaName(c.area);
}

const char* AreaName(Area area) {
  switch (area) {
    case Area::kStatus:
      return "status";
    case Area::kOutput:
      return "output";
    case Area::kInput:
      break;
  }
  return "input";
}

std::string MapText(const vexactl::Config& config, const RegisterMap& map) {
  std::string t = "Vexa.ini: " + config.path + "\n";
  t += "table            address      unit      kind  board line  ID  word\n";
  for (int ti = 0; ti < kTableCount; ++ti) {
    const Table table = static_cast<Table>(ti);
    const std::vector<Cell>& cells = map.tables[ti];
    for (size_t a = 0; a < cells.size(); ++a) {
      const Cell& c = cells[a];
      if (!c.Mapped()) continue;
      // The 16 bits of one word on one row.
      size_t last = a;
      // Bit cells are always Put 16 at a time starting at 16 * slot, so a bit cell found here
      // begins a run a..a+15. The row shows that whole range, for example "0-15".
      if (c.bit >= 0) last = a + 15;
      const vexactl::UnitConfigEntry& u = config.units[c.unit];
      char address[48];
      if (last > a)
        std::snprintf(address, sizeof address, "%zu-%zu", a, last);
      else
        std::snprintf(address, sizeof address, "%zu", a);
      char row[256];
      std::snprintf(row, sizeof row, "%-16s %-12s %-9s %-5s %5d %4d %3d  %s%s\n", TableName(table), address,
                    u.section.c_str(), KindName(u).c_str(), u.board, u.line, c.id, WordName(c).c_str(),
                    c.bit >= 0 ? " bits 0-15" : "");
      t += row;
      // Together with the loop's ++a, this jumps past the rest of the run.
      a = last;
    }
  }
  // Refused units are listed after all the tables, in file order.
  for (const UnmappedUnit& u : map.unmapped) t += "not mapped: " + u.section + ": " + u.reason + "\n";
  return t;
}

std::string MapCsv(const vexactl::Config& config, const RegisterMap& map) {
  // One row per address, with the bit column empty for whole words, so each DIO word gives 16 coil
  // rows and 16 discrete-input rows.
  std::string t = "table,address,unit,kind,board,line,id,word,bit\n";
  for (int ti = 0; ti < kTableCount; ++ti) {
    const std::vector<Cell>& cells = map.tables[ti];
    for (size_t a = 0; a < cells.size(); ++a) {
      const Cell& c = cells[a];
      if (!c.Mapped()) continue;
      const vexactl::UnitConfigEntry& u = config.units[c.unit];
      t += std::string(TableName(static_cast<Table>(ti))) + "," + std::to_string(a) + "," + u.section + "," +
           KindName(u) + "," + std::to_string(u.board) + "," + std::to_string(u.line) + "," + std::to_string(c.id) +
           "," + WordName(c) + "," + (c.bit >= 0 ? std::to_string(c.bit) : std::string()) + "\n";
    }
  }
  return t;
}

}  // namespace vexamodbus
