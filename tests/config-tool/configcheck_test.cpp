// The checker's rules on an image in memory (as the windows run them on the open document):
// each problem says its file and section and leads to the slot the section names.
#include <gtest/gtest.h>

#include <functional>

#include "config-tool/core/configcheck.h"
#include "test_util.h"

using namespace vexacfg;

namespace {

struct LocateCase {
  const char* name;
  std::function<void(TVexaIniClass&)> change;
  const char* section;  // of the problem looked for
  const char* text;     // a part of its text
  int board, line, slot;
  bool ofComputer;
};

}  // namespace

TEST(ConfigCheck, ProblemsOfAnImageNameTheirFileSectionAndSlot) {
  vexacfg_test::TempFolder dir;
  auto m = vexacfg_test::ModelWithTable();
  m->SetOutputFolder(dir.file(""));
  vexacfg_test::RecordingNotifier n;
  vexacfg_test::SetBoard(*m, 0, 1, 6, 2, 20, 3, 1);
  ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 0, 2, kAda, &n, 2));
  ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 1, 0, kSio, &n, 1));

  // What the model writes is clean, with its board library found.
  vexacfg_test::WriteAll(dir.file("libVX20Mst.so"), "");
  {
    auto scratch = std::make_unique<ConfigModel>(*m);
    const TCheckResult clean = CheckVexaIni(*scratch, BuildVexaIni(*m), true, {dir.file("")});
    EXPECT_TRUE(clean.Problems.empty()) << clean.Problems.front().Text;
    EXPECT_NE(clean.Listing.find("ADA_1  ADA   Id=3,5"), std::string::npos) << clean.Listing;
  }

  const LocateCase cases[] = {
      {"unknown model", [](TVexaIniClass& i) { i.WriteString("ADA_1", "Model", "NOPE"); }, "ADA_1", "model list", 0, 0,
       2, false},
      {"module flag", [](TVexaIniClass& i) { i.WriteInteger("CTR_1_2_6", "MstFlg", 9); }, "CTR_1_2_6",
       "MstFlg=9 read as 0", 0, 1, 6, false},
      {"library", [](TVexaIniClass& i) { i.WriteString("BOARD_1", "Kind", "VXNone"); }, "BOARD_1",
       "libVXNone.so is not installed", 0, 0, -1, true},
      {"time-out factor", [](TVexaIniClass& i) { i.WriteString("BOARD_1", "TimeOutTimes_2", "-1"); }, "BOARD_1",
       "TimeOutTimes_2=-1: negative", 0, 0, -1, false},
      {"unit past a gap", [](TVexaIniClass& i) { i.WriteInteger("SIO_3", "Board", 1); }, "SIO_3", "never read", -1, -1,
       -1, false},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TVexaIniClass image = BuildVexaIni(*m);
    c.change(image);
    auto scratch = std::make_unique<ConfigModel>(*m);
    const TCheckResult r = CheckVexaIni(*scratch, image, true, {dir.file("")});
    const TCheckProblem* found = nullptr;
    for (const auto& p : r.Problems)
      if (p.Section == c.section && p.Text.find(c.text) != std::string::npos) found = &p;
    ASSERT_NE(found, nullptr) << (r.Problems.empty() ? std::string("no problems") : r.Problems.front().Text);
    EXPECT_EQ(found->File, "Vexa.ini");
    EXPECT_EQ(found->Board, c.board);
    EXPECT_EQ(found->Line, c.line);
    EXPECT_EQ(found->Slot, c.slot);
    EXPECT_EQ(found->OfComputer, c.ofComputer);
  }
}

// Four two-line boards full of DIO units: 504 units, but the reader stops at unit number 500, so
// the last four would be lost on the next open. The check of the document says so before the
// save, each at its slot (the last four slots of board 4, line 2).
TEST(ConfigCheck, UnitsPastTheReadersLastNumberAreFoundAtTheirSlots) {
  vexacfg_test::TempFolder dir;
  auto m = vexacfg_test::ModelWithTable();
  m->SetOutputFolder(dir.file(""));
  vexacfg_test::RecordingNotifier n;
  for (int b = 0; b < kBoardSlots; ++b) vexacfg_test::SetBoard(*m, b, b + 1, 6, 1, kSlotsPerLine);
  for (int b = 0; b < kBoardSlots; ++b)
    for (int l = 0; l < 2; ++l)
      for (int s = 0; s < kSlotsPerLine; ++s) {
        m->Layout[b][l][s] = m->Palette[kDio];
        m->Layout[b][l][s].ChannelCount = 1;
      }
  RenumberUnits(*m);
  for (int b = 0; b < kBoardSlots; ++b)
    for (int l = 0; l < 2; ++l) RebuildIdLists(*m, b, l);
  ASSERT_EQ(m->Layout[3][1][62].UnitNo, 504);

  auto scratch = std::make_unique<ConfigModel>(*m);
  const TCheckResult r = CheckVexaIni(*scratch, BuildVexaIni(*m), true, {dir.file("")});
  std::vector<const TCheckProblem*> unread;
  for (const auto& p : r.Problems)
    if (p.Text.find("never read") != std::string::npos) unread.push_back(&p);
  ASSERT_EQ(unread.size(), 4u) << (r.Problems.empty() ? "" : r.Problems.front().Text);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(unread[i]->Section, "DIO_" + std::to_string(501 + i));
    EXPECT_NE(unread[i]->Text.find("(at most 500)"), std::string::npos) << unread[i]->Text;
    EXPECT_EQ(unread[i]->Board, 3);
    EXPECT_EQ(unread[i]->Line, 1);
    EXPECT_EQ(unread[i]->Slot, 59 + i);
    EXPECT_FALSE(unread[i]->OfComputer);
  }
}
