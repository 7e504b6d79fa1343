/*
 * Table-driven tests of the unit placement rules. Each PlacementCase names a rule, gives the ID
 * step idAdd and the highest ID stlMax for board index 0, and supplies a check that places units.
 * Checks place units through Drop or call PlaceUnit, AllocateModules, CheckModuleSpan and
 * ApplyModules directly. Each check gets the model and a RecordingNotifier, which counts beeps and
 * keeps messages. Multi-function modules take a fixed order: CheckModuleSpan validates and fills a
 * ModuleAllocation, ApplyModules writes it, then RenumberUnits and RebuildIdLists refresh unit
 * numbers and ID lists. Slot s holds ID s+1.
 */
#include "config-tool/core/placement.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_util.h"

using namespace vexacfg;
using vexacfg_test::Drop;
using vexacfg_test::RecordingNotifier;

// Each case builds a layout on board 1 line 1 and checks it; one table for all the rules.
struct PlacementCase {
  const char* name;
  int idAdd;
  int stlMax;
  std::function<void(ConfigModel&, RecordingNotifier&)> check;
};

// Test names instead of byte dumps in ctest's listing.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

static const LineSlots& Line1(const ConfigModel& m) { return m.Layout[0][0]; }

// Unused module choices are filled with "未使用".
static std::array<std::string, 4> Choice(std::string a, std::string b = "未使用", std::string c = "未使用",
                                         std::string d = "未使用") {
  return {a, b, c, d};
}

static const PlacementCase kCases[] = {
    {"span refused at StlMax, unit keeps its channels", 2, 9,
     [](ConfigModel& m, RecordingNotifier& n) {
       ASSERT_TRUE(Drop(m, 0, 0, 3, kAda, &n));
       // The unit dialog sets 4 channels on slot 3: needs 3, 5, 7, 9.
       const TStlRec before = Line1(m)[3];
       TStlRec four = before;
       four.ChannelCount = 4;
       m.Layout[0][0][3] = four;
       // The 4-channel record sits in the layout while PlaceUnit gets the old one. Slot 9 would be
       // ID 10, past StlMax 9, so placement is refused with one beep, and the test puts the old
       // record back itself.
       EXPECT_FALSE(PlaceUnit(m, 0, 0, before, 3, &n));
       m.Layout[0][0][3] = before;
       EXPECT_EQ(n.beeps, 1);
       EXPECT_EQ(Line1(m)[3].ChannelCount, 1);
       EXPECT_EQ(Line1(m)[5].TypeIdx, 0);
       ASSERT_TRUE(Drop(m, 0, 0, 3, kNew, &n));
       // After slot 3 is cleared, a 4-channel ADA at slot 1 with step 2 takes slots 1, 3, 5 and 7.
       // Every member carries the same ID list, and only slot 1 is a head.
       ASSERT_TRUE(Drop(m, 0, 0, 1, kAda, &n, 4));
       EXPECT_EQ(Line1(m)[1].IdList, "2,4,6,8");
       EXPECT_EQ(Line1(m)[7].IdList, "2,4,6,8");
       EXPECT_FALSE(Line1(m)[7].Head);
     }},
    {"DIOE becomes two DIO units on consecutive IDs", 2, 63,
     [](ConfigModel& m, RecordingNotifier& n) {
       // The two DIO halves land on consecutive slots 4 and 5 even though idAdd is 2, each as its
       // own head with its own unit number.
       ASSERT_TRUE(Drop(m, 0, 0, 4, kDioe, &n));
       EXPECT_EQ(Line1(m)[4].TypeIdx, kDio);
       EXPECT_EQ(Line1(m)[5].TypeIdx, kDio);
       EXPECT_TRUE(Line1(m)[5].Head);
       EXPECT_EQ(Line1(m)[4].UnitNo, 1);
       EXPECT_EQ(Line1(m)[5].UnitNo, 2);
       EXPECT_EQ(Line1(m)[4].IdList, "5");
       EXPECT_EQ(Line1(m)[5].IdList, "6");
       // Slot 62 is ID 63, so the second half would need ID 64.
       EXPECT_FALSE(Drop(m, 0, 0, 62, kDioe, &n));  // no ID 64
     }},
    {"family numbering DIO/DIO4/DIO8 and ENC/ENCA", 1, 63,
     [](ConfigModel& m, RecordingNotifier& n) {
       ASSERT_TRUE(Drop(m, 0, 0, 0, kDio8, &n));
       ASSERT_TRUE(Drop(m, 0, 0, 1, kDio8, &n));
       ASSERT_TRUE(Drop(m, 0, 0, 2, kDio, &n));
       // The ENCA at slot 3 covers slots 3 to 5, so the ENC dropped at slot 6 is the ENC family's
       // second unit, while DIO8 and DIO count together as 1, 2 and 3.
       ASSERT_TRUE(Drop(m, 0, 0, 3, kEnca, &n));
       ASSERT_TRUE(Drop(m, 0, 0, 6, kEnc, &n));
       EXPECT_EQ(Line1(m)[0].UnitNo, 1);
       EXPECT_EQ(Line1(m)[1].UnitNo, 2);
       EXPECT_EQ(Line1(m)[2].UnitNo, 3);
       EXPECT_EQ(Line1(m)[3].UnitNo, 1);
       EXPECT_EQ(Line1(m)[5].UnitNo, 1);  // member of the ENCA
       EXPECT_EQ(Line1(m)[6].UnitNo, 2);
       EXPECT_EQ(Line1(m)[3].IdList, "4,5,6");
     }},
    {"dropping the empty type on a 3-ID unit clears all three", 1, 63,
     [](ConfigModel& m, RecordingNotifier& n) {
       ASSERT_TRUE(Drop(m, 0, 0, 10, kEnca, &n));
       // The ENCA at slot 10 covers slots 10 to 12, so emptying its head resets all three to empty
       // heads with unit number 0.
       ASSERT_TRUE(Drop(m, 0, 0, 10, kNew, &n));
       for (int s = 10; s < 13; ++s) {
         EXPECT_EQ(Line1(m)[s].TypeIdx, 0) << s;
         EXPECT_TRUE(Line1(m)[s].Head) << s;
         EXPECT_EQ(Line1(m)[s].UnitNo, 0) << s;
       }
     }},
    {"4-ID unit whose third further ID hits a head is refused", 1, 63,
     [](ConfigModel& m, RecordingNotifier& n) {
       ASSERT_TRUE(Drop(m, 0, 0, 0, kDio, &n));
       ASSERT_TRUE(Drop(m, 0, 0, 3, kDio4, &n));
       // Four channels from slot 0 need slots 0 to 3, and slot 3 is the DIO4 head, so the drop is
       // refused and the DIO at slot 0 stays.
       EXPECT_FALSE(Drop(m, 0, 0, 0, kAda, &n, 4));
       EXPECT_EQ(Line1(m)[0].TypeIdx, kDio);
       EXPECT_EQ(Line1(m)[1].TypeIdx, 0);
       EXPECT_EQ(Line1(m)[3].TypeIdx, kDio4);
       EXPECT_TRUE(Drop(m, 0, 0, 0, kAda, &n, 3));  // up to the head is fine
     }},
    {"KSMQ52* and KSMQ06* share one position", 1, 63,
     [](ConfigModel& m, RecordingNotifier& n) {
       // The two halves combine into one position whose model joins both names with " + ".
       ModuleAllocation a = AllocateModules(m, Choice("KSMQ52*", "KSMQ06*"), &n);
       EXPECT_EQ(a.Count, 1);
       EXPECT_EQ(a.Positions[0].Model, "KSMQ52* + KSMQ06*");
       a = AllocateModules(m, Choice("KSMQ52*", "KSMD32*", "KSMQ06*"), &n);
       EXPECT_EQ(a.Count, 3);  // 0 shared, 1 and 2 for the two-ID module
       EXPECT_EQ(a.Positions[0].Model, "KSMQ52* + KSMQ06*");
       EXPECT_EQ(a.Positions[1].Model, "KSMD32*");
       EXPECT_EQ(a.Positions[1].ModuleIndex, 2);
       ModuleAllocation fresh;
       ASSERT_TRUE(CheckModuleSpan(m, 0, 0, 0, Choice("KSMQ52*", "KSMQ06*"), fresh, &n));
       // The fresh allocation from CheckModuleSpan is applied at slot 0 with 0 old positions to
       // clear, then numbers and ID lists are rebuilt.
       ApplyModules(m, 0, 0, 0, Choice("KSMQ52*", "KSMQ06*"), 0, fresh);
       RenumberUnits(m);
       RebuildIdLists(m, 0, 0);
       EXPECT_EQ(Line1(m)[0].UnitType.Model, "KSMQ52* + KSMQ06*");
       EXPECT_EQ(Line1(m)[0].MstFlg, 2);
       // The unit's module list keeps the second choice, and the third stays empty.
       EXPECT_EQ(m.UnitModules[0][0][0][1], "KSMQ06*");
       EXPECT_EQ(m.UnitModules[0][0][0][2], "");
       // A plain unit's head blocks a module position; a master blocks too.
       ASSERT_TRUE(Drop(m, 0, 0, 12, kDio, &n));
       // Two KSMD32* from slot 10 would need slot 12, where the DIO head sits, which is ID 13 as
       // the message says.
       EXPECT_FALSE(CheckModuleSpan(m, 0, 0, 10, Choice("KSMD32*", "KSMD32*"), fresh, &n));
       // The message names the ID that is taken and by what.
       EXPECT_EQ(n.messages.back(), std::string(kMsgIdOverlap) + "\nID 13 は DIO ユニットが使っています");
       EXPECT_FALSE(CheckModuleSpan(m, 0, 0, 62, Choice("KSMD32*"), fresh, &n));  // past StlMax
       EXPECT_NE(n.messages.back().find("はラインの最大ID 63 を超えます"), std::string::npos) << n.messages.back();
     }},
    {"17th position is a range error and changes nothing", 1, 63,
     [](ConfigModel& m, RecordingNotifier& n) {
       // An 8-position test module is added; two of them fill all 16 positions, so KSMQ52* would
       // need a 17th.
       m.ModuleList.push_back({"DIO", "WIDE8", 8});
       ModuleAllocation a;
       EXPECT_FALSE(CheckModuleSpan(m, 0, 0, 0, Choice("WIDE8", "WIDE8", "KSMQ52*"), a, &n));
       EXPECT_TRUE(a.RangeError);
       ASSERT_FALSE(n.messages.empty());
       EXPECT_EQ(n.messages.back(), kMsgRangeExceeded);
       EXPECT_EQ(Line1(m)[0].TypeIdx, 0);
       // A half still fits on a waiting position of the other half at 16 positions ...
       m.ModuleList.push_back({"DIO", "WIDE7", 7});
       // KSMQ06* opens position 0 to wait for its other half, and 8 + 7 more positions make 16.
       // The final KSMQ52* then joins position 0.
       a = AllocateModules(m, Choice("KSMQ06*", "WIDE8", "WIDE7", "KSMQ52*"), &n);
       EXPECT_FALSE(a.RangeError);
       EXPECT_EQ(a.Count, 16);
       EXPECT_EQ(a.Positions[0].Model, "KSMQ52* + KSMQ06*");
       // ... but a half that would open position 16 is refused, not written past the end.
       a = AllocateModules(m, Choice("KSMQ52*", "WIDE8", "WIDE7", "KSMQ52*"), &n);
       EXPECT_TRUE(a.RangeError);
     }},
    {"removing a multi-function unit clears its positions", 2, 63,
     [](ConfigModel& m, RecordingNotifier& n) {
       ModuleAllocation a;
       const auto choice = Choice("KSMD32*", "KSMQ06*");
       // With step 2, the KSMD32* takes slot 2 as head and slot 4 as a non-head second ID, and
       // KSMQ06* takes slot 6.
       ASSERT_TRUE(CheckModuleSpan(m, 0, 0, 2, choice, a, &n));
       ApplyModules(m, 0, 0, 2, choice, 0, a);
       EXPECT_EQ(Line1(m)[4].MstFlg, 1);
       EXPECT_FALSE(Line1(m)[4].Head);
       EXPECT_EQ(Line1(m)[6].UnitType.Model, "KSMQ06*");
       const int old = AllocateModules(m, choice, &n).Count;
       ModuleAllocation none;
       ASSERT_TRUE(CheckModuleSpan(m, 0, 0, 2, Choice("未使用"), none, &n));
       // The old position count from AllocateModules tells ApplyModules how many slots to clear
       // when the new choice is empty.
       ApplyModules(m, 0, 0, 2, Choice("未使用"), old, none);
       for (int s : {2, 4, 6}) EXPECT_EQ(Line1(m)[s].TypeIdx, 0) << s;
       EXPECT_EQ(m.UnitModules[0][0][2][0], "");
     }},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

// Every case starts from a fresh model with the table loaded, board 0 set up with the case's idAdd
// and stlMax, and an empty notifier.
TEST_P(Placement, Rule) {
  auto m = vexacfg_test::ModelWithTable();
  vexacfg_test::SetBoard(*m, 0, 1, 5, GetParam().idAdd, GetParam().stlMax);
  RecordingNotifier n;
  GetParam().check(*m, n);
}

INSTANTIATE_TEST_SUITE_P(Cases, Placement, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // gtest accepts only letters, digits and underscores in test names, so every other character of
  // the case name becomes '_'.
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(PlacementArgs, OutOfRangeAddressesAreRefused) {
  auto m = vexacfg_test::ModelWithTable();
  vexacfg_test::SetBoard(*m, 0, 1, 5, 1, 63);
  RecordingNotifier n;
  const TStlRec empty = m->EmptySlot();
  EXPECT_FALSE(PlaceUnit(*m, 4, 0, empty, 0, &n));
  EXPECT_FALSE(PlaceUnit(*m, 0, 1, empty, 0, &n));  // the board has one line
  EXPECT_FALSE(PlaceUnit(*m, 0, 0, empty, 63, &n));
  EXPECT_FALSE(PlaceUnit(*m, -1, 0, empty, 0, &n));
  RebuildIdLists(*m, 9, 9);
  ModuleAllocation a;
  EXPECT_FALSE(CheckModuleSpan(*m, 0, 0, -3, Choice("KSMD32*"), a, &n));
  // These calls use bad line and slot values and only have to return.
  ApplyModules(*m, 0, 0, 99, Choice("KSMD32*"), 16, a);
  EXPECT_EQ(DefaultChannelCount(m->Palette[kSub]), 0);
  EXPECT_EQ(DefaultChannelCount(m->Palette[kAda]), 1);
  EXPECT_EQ(DefaultChannelCount(m->Palette[kItg]), 2);
}
