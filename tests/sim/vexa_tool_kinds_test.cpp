// The configuration tool's board kinds against the board libraries: every kind the tool offers
// names a library of the family that serves its lines, every library is offered, and a
// configuration the tool saves for each kind (Vexa.ini and the board library's INI) opens
// through libVexa on the simulator with a DIO unit answering.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/model.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/placement.h"
#include "sim/link.h"
#include "support/wire/board_types.h"
#include "tests/sim/sim_test_util.h"
#include "tests/vexa/vexa_child.h"

namespace {

// Libraries the tool writes for boards whose library this system does not deliver.
const std::set<std::string> kForeignLibraries = {"VX20CMst", "PXR3VX"};

std::string LibraryFile(const char* name) { return std::string(BOARD_LIBRARY_DIR) + "/lib" + name + ".so"; }

class ToolKindsTest : public testutil::TempDirTest {};

TEST_F(ToolKindsTest, EveryKindNamesALibraryThatServesItsLinesAndEveryLibraryIsOffered) {
  std::set<std::string> offered;
  for (const vexacfg::TBoardRec& kind : vexacfg::BoardKinds) {
    if (kind.LibName[0] == '\0' || kForeignLibraries.count(kind.LibName)) continue;
    const wire::BoardTypeRow* row = wire::BoardTypeOfKind(kind.LibName);
    ASSERT_NE(row, nullptr) << kind.LibName;
    EXPECT_STREQ(row->name, kind.LibName) << "spelled as the library file";
    EXPECT_LE(kind.LineCount, row->lines) << kind.Caption;
    void* lib = dlopen(LibraryFile(kind.LibName).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const auto maxline = reinterpret_cast<int (*)()>(dlsym(lib, "VX_maxline"));
    ASSERT_NE(maxline, nullptr);
    EXPECT_LE(kind.LineCount, maxline()) << kind.Caption;
    dlclose(lib);
    offered.insert(kind.LibName);
  }
  for (const wire::BoardTypeRow& row : wire::kBoardTypes) EXPECT_TRUE(offered.count(row.name)) << row.name;
}

// Loads libVexa, then, once released, opens DIO_1 and reads its inputs.
VEXA_CHILD_BODY(ReadDioOneWhenReleased) {
  io.Report("loaded");
  io.WaitParent();
  uint16_t in = 0;
  io.Report(vexatest::Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_DIO_InData)(1, &in), in}));
}

TEST(ToolKinds, ASavedConfigurationOfEachKindOpensThroughLibVexa) {
  for (int k = 1; k < vexacfg::kBoardKindCount; ++k) {
    const vexacfg::TBoardRec& kind = vexacfg::BoardKinds[static_cast<size_t>(k)];
    if (kForeignLibraries.count(kind.LibName)) continue;
    SCOPED_TRACE(kind.Caption);
    vexatest::TempFolder folder;
    vexacfg::ConfigModel m;
    std::string error;
    ASSERT_TRUE(vexacfg::LoadModelTable(m, std::string(VEXA_TEST_BIN_DIR) + "/ModelTbl.ini", &error)) << error;
    m.ClearLayout();
    m.SetOutputFolder(folder.path());
    auto& b = m.Boards[0];
    b.BoardNo = 1;
    b.Kind = k;
    b.LineCount = kind.LineCount;
    for (auto& l : b.Lines) l = vexacfg::TLineConfig{1, 8, 12, 0, 0};
    m.BoardCount = 1;
    m.TakeOverBoards();
    // A DIO unit on the board's last line.
    const int line = kind.LineCount - 1;
    const vexacfg::TStlRec previous = m.Layout[0][line][0];
    vexacfg::TStlRec rec = m.Palette[vexacfg::kDio];
    rec.ChannelCount = vexacfg::DefaultChannelCount(rec);
    m.Layout[0][line][0] = rec;
    ASSERT_TRUE(vexacfg::PlaceUnit(m, 0, line, previous, 0, nullptr));
    vexacfg::RenumberUnits(m);
    vexacfg::RebuildIdLists(m, 0, line);
    ASSERT_TRUE(vexacfg::SaveVexaIni(m, nullptr, &error)) << error;
    EXPECT_EQ(testutil::Exists(folder.path() + "/" + kind.LibName + ".ini"), kind.HasBaudrate == 1);

    folder.Write("VexaSim.ini", "[DIO_1]\nInput=0x1234\n");
    setenv("VEXA_RUNTIME_DIR", folder.runtime().c_str(), 1);
    auto link = sim::Link::Open(folder.path(), {}, &error);
    ASSERT_TRUE(link) << error;
    vexatest::VexaChild child(folder, "ReadDioOneWhenReleased");
    ASSERT_EQ(child.Next(), "loaded");
    ASSERT_TRUE(link->RunCycles(2));
    child.Release();
    EXPECT_EQ(child.Next(), vexatest::Nums({0, 0, 0x1234}));
    EXPECT_EQ(child.Wait(), 0);
    unsetenv("VEXA_RUNTIME_DIR");
  }
}

}  // namespace
