/*
 * Checks the built-in board-kind and unit-type tables, the family helpers, and the state
 * ClearLayout leaves in a fresh ConfigModel.
 */
#include "config-tool/core/model.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vexacfg;

TEST(Model, TablesAsBuiltIn) {
  ASSERT_EQ(BoardKinds.size(), 18u);
  EXPECT_STREQ(BoardKinds[0].Caption, "未使用");
  EXPECT_EQ(BoardKinds[0].LineCount, 0);
  EXPECT_STREQ(BoardKinds[6].LibName, "VX20Mst");
  EXPECT_EQ(BoardKinds[6].LineCount, 2);
  EXPECT_EQ(BoardKinds[11].HasRetryCnt, 1);
  EXPECT_EQ(BoardKinds[8].HasLongFrame, 0);
  EXPECT_STREQ(BoardKinds[17].LibName, "PXR3VX");
  ASSERT_EQ(UnitTypes().size(), 14u);
  EXPECT_EQ(UnitTypes()[kAxsa].IdsPerChannel, 3);
  EXPECT_EQ(UnitTypes()[kSio].ChannelChoices, "1,2");
  EXPECT_EQ(FindUnitType("ENCA"), kEnca);
  // FindUnitType matches case-sensitively and returns -1 for no match.
  EXPECT_EQ(FindUnitType("enca"), -1);
  EXPECT_EQ(FamilyName(kDio8), "DIO");
  EXPECT_EQ(FamilyName(kEnca), "ENC");
  // DIO4 shares the DIO family's unit counter.
  EXPECT_EQ(FamilyCounterIndex(kDio4), FamilyCounterIndex(kDio));
}

TEST(Model, FreshModelIsClearedWithPlaceholders) {
  auto m = std::make_unique<ConfigModel>();
  m->Layout[1][2][62].TypeIdx = kAda;
  m->UnitModules[0][0][0][0] = "KSMQ52*";
  m->ClearLayout();
  int heads = 0;
  for (const auto& b : m->Layout)
    for (const auto& l : b)
      for (const auto& s : l) heads += (s.Head && s.TypeIdx == 0 && s.UnitType.Model == "--") ? 1 : 0;
  // All 4 boards × 4 lines × 63 slots must be an empty head with model "--", including slot
  // [1][2][62] that was set just before ClearLayout.
  EXPECT_EQ(heads, 4 * 4 * 63);
  EXPECT_EQ(m->UnitModules[0][0][0][0], "");
  for (const auto& list : m->ModelLists) ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(m->ModuleList.size(), 1u);
  EXPECT_EQ(m->ModuleList[0].Model, "未使用");
  EXPECT_EQ(m->Palette[kSub].TypeIdx, kSub);
  EXPECT_EQ(m->Palette[kSub].Info.ChannelChoices, "");
  m->SetOutputFolder("/tmp/x");
  // SetOutputFolder appends the trailing slash.
  EXPECT_EQ(m->OutputFolder, "/tmp/x/");
}
