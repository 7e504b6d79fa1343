// libVexa with a runtime directory it refuses, Linux only: there its log's process table is a
// file in that directory, so the library cannot come up without it (on Windows the named
// objects are the system's and need no folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/vexa/vexa_child.h"

using vexatest::Nums;
using vexatest::RunInChild;
using vexatest::TempFolder;
using vexatest::VexaChild;

namespace {

using vexatest::kOneTestBoard;

VEXA_CHILD_BODY(OpenCheckAndReadAsInert) {
  uint16_t w = 0;
  io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_CheckBoard)(1), VX(lib, VX_CheckBoard)(5),
                  VX(lib, VX_InData)(1, 1, 128, 1, &w)}));
}

// A runtime directory that cannot serve is refused: the log's process table cannot be made, so
// the library stays loaded but answers as one that never came up. Each case spoils the
// directory a first process has set up.
TEST(VexaLoad, UnusableRuntimeDirectoryLeavesTheLibraryInert) {
  struct Case {
    const char* name;
    void (*spoil)(const std::string& runtime);
  };
  const Case cases[] = {
      {"a file in its place",
       [](const std::string& runtime) {
         testutil::RemoveTree(runtime);
         testutil::WriteFile(runtime, "not a folder");
       }},
      {"others may write into it",
       [](const std::string& runtime) { std::filesystem::permissions(runtime, std::filesystem::perms::all); }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.Write("Vexa.ini", kOneTestBoard);
    VexaChild child(folder, "LoadOnly");
    EXPECT_EQ(child.Wait(), 0) << c.name;
    c.spoil(folder.runtime());
    int status = -1;
    const std::string out = RunInChild(folder, "OpenCheckAndReadAsInert", &status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(out, Nums({VX_ERR_NOT_READY, VX_ERR_NOT_LOADED, VX_ERR_RANGE, VX_ERR_NOT_LOADED}) + "\n") << c.name;
  }
}

}  // namespace
