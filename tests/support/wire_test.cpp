// The link's wire contract: the rules every library, the simulator and the checker share.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/platform/dynlib.h"
#include "support/wire/board_types.h"
#include "support/wire/library_name.h"
#include "support/wire/unit_kinds.h"
#include "tests/common/temp_dir.h"

namespace {

TEST(WireUnitSections, OnlyTheNamesTheReadersFormAreUnitSections) {
  struct Case {
    const char* section;
    bool ok;
    const char* name;
    int number;
  };
  const Case cases[] = {
      {"DIO_1", true, "DIO", 1},
      {"dio_1024", true, "dio", 1024},  // the highest unit number
      {"DIO_1025", false, "", 0},       // above it
      {"DIO_99999", false, "", 0},
      {"DIO_123456", false, "", 0},
      {"DIO_0", false, "", 0},
      {"DIO_01", false, "", 0},  // "%d" never writes a leading zero
      {"DIO_+1", false, "", 0},
      {"DIO_-1", false, "", 0},
      {"DIO_1a", false, "", 0},
      {"DIO_", false, "", 0},
      {"_7", false, "", 0},
      {"DIO", false, "", 0},
      {"CTR_1_1_0", false, "", 0},  // the last number is a slot 0
      {"CTR_1_1_12", true, "CTR_1_1", 12},
  };
  for (const Case& c : cases) {
    std::string_view name;
    int number = 0;
    EXPECT_EQ(wire::SplitUnitSectionName(c.section, &name, &number), c.ok) << c.section;
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name) << c.section;
    EXPECT_EQ(number, c.number) << c.section;
  }
}

TEST(WireUnitKinds, NamesAndNumbersBelongTogether) {
  for (int kind = 1; kind <= wire::kUnitKindCount; ++kind) {
    ASSERT_NE(wire::UnitKindName(kind), nullptr) << kind;
    EXPECT_EQ(wire::UnitKindOfName(wire::UnitKindName(kind)), kind) << kind;
  }
  EXPECT_EQ(wire::UnitKindOfName("adac"), wire::kUnitAdac);
  EXPECT_EQ(wire::UnitKindOfName("DIO4"), 0);
  EXPECT_EQ(wire::UnitKindName(0), nullptr);
  EXPECT_EQ(wire::UnitKindName(wire::kUnitKindCount + 1), nullptr);
}

TEST(WireLibraryNames, ADllSuffixInAnyCaseIsDropped) {
  struct Case {
    const char* name;
    const char* lib;
    const char* plain;
  };
  const Case cases[] = {
      {"VX20Mst", "libVX20Mst.so", "VX20Mst.so"},
      {"VX20Mst.dll", "libVX20Mst.so", "VX20Mst.so"},
      {"VX20Mst.DLL", "libVX20Mst.so", "VX20Mst.so"},
      {"vx20mst.Dll", "libvx20mst.so", "vx20mst.so"},
      {"VX20Mst.dll.dll", "libVX20Mst.dll.so", "VX20Mst.dll.so"},  // one suffix only
      {".dll", "lib.dll.so", ".dll.so"},                           // nothing would be left
  };
  for (const Case& c : cases) {
    const auto files = wire::LibraryFileNames(c.name);
    EXPECT_EQ(files[0], c.lib) << c.name;
    EXPECT_EQ(files[1], c.plain) << c.name;
  }
  EXPECT_FALSE(wire::IsBareLibraryName(""));
  EXPECT_FALSE(wire::IsBareLibraryName("./VX20Mst"));
  EXPECT_TRUE(wire::IsBareLibraryName("VX20Mst"));
}

// libVexa, the simulator and vexactl number the boards inside a library by this one rule: a
// Kind with and without ".dll" are two Kinds, each numbered from 0 (vexactl once took them for
// one and read another board's words).
TEST(WireLibraryNames, BoardsShareALibraryNumberingOnlyWithTheSameKindText) {
  EXPECT_TRUE(wire::SameBoardLibrary("VX20Mst", "VX20Mst"));
  EXPECT_TRUE(wire::SameBoardLibrary("VX20Mst", "vx20MST"));
  EXPECT_TRUE(wire::SameBoardLibrary("VX20Mst.dll", "VX20MST.DLL"));
  EXPECT_FALSE(wire::SameBoardLibrary("VX20Mst", "VX20Mst.dll"));
  EXPECT_FALSE(wire::SameBoardLibrary("VX20Mst", "VX20Pcc"));
  EXPECT_FALSE(wire::SameBoardLibrary("", "VX20Mst"));
}

TEST(WireBoardTypes, AKindNamesItsTypeInAnyCaseWithOrWithoutDll) {
  for (const char* kind : {"VX20Mst", "vx20mst", "VX20MST.DLL", "VX20Mst.dll"}) {
    const wire::BoardTypeRow* row = wire::BoardTypeOfKind(kind);
    ASSERT_NE(row, nullptr) << kind;
    EXPECT_EQ(row->type, wire::BoardType::VX20Mst) << kind;
  }
  for (const char* kind : {"", ".dll", "VX20CMst", "VX20Mst.so", "VX20Mst "})
    EXPECT_EQ(wire::BoardTypeOfKind(kind), nullptr) << kind;
  // Every row is found by its own name and type.
  for (const wire::BoardTypeRow& row : wire::kBoardTypes) {
    wire::BoardType parsed = wire::BoardType::None;
    EXPECT_TRUE(wire::ParseBoardType(row.name, &parsed)) << row.name;
    EXPECT_EQ(parsed, row.type) << row.name;
    EXPECT_EQ(wire::FindBoardType(row.type), &row) << row.name;
  }
  EXPECT_STREQ(wire::BoardTypeName(wire::BoardType::None), "?");
  EXPECT_STREQ(wire::BoardTypeName(static_cast<wire::BoardType>(99)), "?");
}

TEST(WireBoardTypes, TheNumbersStoredInDeviceFilesStay) {
  // A device file records its board type by number: renumbering would misread older files.
  EXPECT_EQ(static_cast<uint32_t>(wire::BoardType::VX20Mst), 1u);
  EXPECT_EQ(static_cast<uint32_t>(wire::BoardType::MVXMst), 8u);
  EXPECT_EQ(static_cast<uint32_t>(wire::BoardType::BxVMst), 11u);
}

class LibraryFileTest : public testutil::TempDirTest {
 protected:
  void Make(const std::string& path) { testutil::WriteFile(Work(path), ""); }
};

TEST_F(LibraryFileTest, FoundInTheFirstFolderThatHoldsItInAnyLetterCase) {
  ASSERT_EQ(mkdir(Work("a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Work("b").c_str(), 0700), 0);
  Make("a/Plain.so");     // only the plain form in the first folder
  Make("b/libPlain.so");  // the lib form in the second: the first folder wins
  Make("b/libVX20Mst.so");
  Make("b/libTwin.so");
  Make("b/libTWIN.so");                                       // an exact spelling wins over one that differs in case
  ASSERT_EQ(mkdir(Work("a/libFolder.so").c_str(), 0700), 0);  // not a file
  const std::vector<std::string> dirs = {"", Work("a"), Work("b")};
  struct Case {
    const char* name;
    std::string found;
  };
  const Case cases[] = {
      {"Plain", Work("a/Plain.so")},
      {"VX20Mst.DLL", Work("b/libVX20Mst.so")},
      {"vx20mst", Work("b/libVX20Mst.so")},
      {"TWIN", Work("b/libTWIN.so")},
      {"Twin.dll", Work("b/libTwin.so")},
      {"Folder", ""},
      {"Missing", ""},
      {"../b/libVX20Mst", ""},  // never a path
  };
  for (const Case& c : cases) EXPECT_EQ(platform::FindLibraryFile(c.name, dirs), c.found) << c.name;
}

}  // namespace
