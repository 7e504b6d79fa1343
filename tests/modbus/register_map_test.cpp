// The register map's promise to an HMI: a unit's addresses follow from its board, line and IDs
// alone, so removing units or writing them in another order never moves the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tools/vexa-modbus/register_map.h"

namespace {

using vexamodbus::Cell;
using vexamodbus::RegisterMap;
using vexamodbus::Table;

// 4 boards x 4 lines, a DIO unit on every ID of lines 1..2, an ENCA encoder (two channels) and a
// two-ID analog unit on lines 3 and 4.
vexactl::Config FullConfig() {
  vexactl::Config c;
  for (int b = 1; b <= 4; ++b) {
    vexactl::BoardConfig board;
    board.number = b;
    board.kind = "VX20Mst";
    board.lineMax = 4;
    board.stlMax = {63, 63, 63, 63};
    c.boards.push_back(board);
  }
  int dio = 0;
  auto add = [&](const std::string& kind, int number, const std::string& kindKey, int b, int l, std::vector<int> ids) {
    vexactl::UnitConfigEntry u;
    u.section = kind + "_" + std::to_string(number);
    u.kind = kind == "DIO" ? 1 : kind == "ADA" ? 2 : 4;
    u.unit = number;
    u.kindKey = kindKey;
    u.board = b;
    u.line = l;
    u.ids = std::move(ids);
    c.units.push_back(u);
  };
  for (int b = 1; b <= 4; ++b) {
    for (int l = 1; l <= 2; ++l)
      for (int id = 1; id <= 63; ++id) add("DIO", ++dio, "DIO", b, l, {id});
    add("ENC", b, "ENCA", b, 3, {10, 11, 12, 13, 14, 15});
    add("ADA", b, "", b, 4, {20, 21});
  }
  return c;
}

// Every address a unit shows, by section name: (table, address) -> what it shows.
using Placement = std::map<std::pair<int, int>, std::tuple<int, int, int, int, bool, bool>>;
std::map<std::string, Placement> Placements(const vexactl::Config& config, const RegisterMap& map) {
  std::map<std::string, Placement> out;
  for (int t = 0; t < vexamodbus::kTableCount; ++t)
    for (size_t a = 0; a < map.tables[t].size(); ++a) {
      const Cell& c = map.tables[t][a];
      if (!c.Mapped()) continue;
      const auto& [board, line] = map.lines[c.line];
      out[config.units[c.unit].section][{t, static_cast<int>(a)}] =
          std::make_tuple(board * 10 + line, c.id, static_cast<int>(c.area) * 100 + c.bit, c.lowId, c.count,
                          c.highHalf);
    }
  return out;
}

TEST(RegisterMap, UnitsRemovedOrReorderedMoveNoOtherUnit) {
  const vexactl::Config full = FullConfig();
  const auto whole = Placements(full, vexamodbus::BuildRegisterMap(full));
  ASSERT_EQ(whole.size(), full.units.size());
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    vexactl::Config some = full;
    std::shuffle(some.units.begin(), some.units.end(), random);
    some.units.resize(std::uniform_int_distribution<size_t>(1, full.units.size())(random));
    const auto part = Placements(some, vexamodbus::BuildRegisterMap(some));
    ASSERT_EQ(part.size(), some.units.size()) << "round " << round;
    for (const auto& [section, placement] : part) EXPECT_EQ(placement, whole.at(section)) << section;
  }
}

TEST(RegisterMap, FullLinesReadAsOneBlockWithoutGaps) {
  const vexactl::Config full = FullConfig();
  const RegisterMap map = vexamodbus::BuildRegisterMap(full);
  // Lines 1 and 2 of a board: 126 IDs one after the other, in every table a DIO unit has.
  for (int b = 1; b <= 4; ++b) {
    const int first = vexamodbus::Slot(b, 1, 1);
    EXPECT_EQ(vexamodbus::Slot(b, 2, 63), first + 125);
    EXPECT_TRUE(map.AllMapped(Table::kInput, first, 126)) << b;
    EXPECT_TRUE(map.AllMapped(Table::kHolding, first, 126)) << b;
    EXPECT_TRUE(map.AllMapped(Table::kInput, vexamodbus::kStatusBase + first, 126)) << b;
    EXPECT_TRUE(map.AllMapped(Table::kCoil, 16 * first, 16 * 126)) << b;
    EXPECT_TRUE(map.AllMapped(Table::kDiscreteInput, 16 * first, 16 * 126)) << b;
  }
  // The word, status and count ranges do not overlap.
  EXPECT_LT(vexamodbus::Slot(4, 4, 63), vexamodbus::kStatusBase);
  EXPECT_LT(vexamodbus::kStatusBase + vexamodbus::Slot(4, 4, 63), vexamodbus::kCountBase);
}

TEST(RegisterMap, EncoderCountsTakeTwoRegistersInTheOrderAsked) {
  const vexactl::Config full = FullConfig();
  for (const auto order : {vexamodbus::WordOrder::kHighFirst, vexamodbus::WordOrder::kLowFirst}) {
    const RegisterMap map = vexamodbus::BuildRegisterMap(full, order);
    for (int b = 1; b <= 4; ++b)
      for (int channelId : {10, 13}) {
        const int address = vexamodbus::kCountBase + 2 * vexamodbus::Slot(b, 3, channelId);
        const Cell* first = map.At(Table::kInput, address);
        const Cell* second = map.At(Table::kInput, address + 1);
        ASSERT_TRUE(first != nullptr && second != nullptr);
        EXPECT_TRUE(first->count && second->count);
        EXPECT_EQ(first->highHalf, order == vexamodbus::WordOrder::kHighFirst);
        EXPECT_NE(first->highHalf, second->highHalf);
        EXPECT_EQ(first->highId, channelId + 1);
        EXPECT_EQ(first->lowId, channelId + 2);
      }
    // The analog unit has no count.
    EXPECT_EQ(map.At(Table::kInput, vexamodbus::kCountBase + 2 * vexamodbus::Slot(1, 4, 20)), nullptr);
  }
}

}  // namespace
