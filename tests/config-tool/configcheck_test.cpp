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
