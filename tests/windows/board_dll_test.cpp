// The board DLLs of this build (VEXA_BOARD_DLLS, comma-separated), each loaded by its bare name
// in lower case as a Kind of Vexa.ini may spell it, through the platform layer's search. They
// load in a temporary working folder, where their log settings and logs are written.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/platform/dynlib.h"
#include "tests/common/temp_dir.h"

namespace {

std::vector<std::string> BoardDlls() {
  std::vector<std::string> names;
  std::stringstream list(VEXA_BOARD_DLLS);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The name a DLL tells (VX_dllname): its file name, except the controller option board's, which
// calls itself K3K3VXMst.
std::string Identity(const std::string& name) { return (name == "K3VXMst" ? "K3K3VXMst" : name) + ".dll"; }

class WinBoardDlls : public testutil::TempDirTest {};

TEST_F(WinBoardDlls, LoadByNameAndTellTheirIdentity) {
  const std::vector<std::string> names = BoardDlls();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    void* library = platform::LoadLibraryByName(Lower(name).c_str());
    ASSERT_NE(library, nullptr) << platform::LastLoadError();
    auto dllName = reinterpret_cast<int (*)(char*)>(platform::GetProcAddress(library, "VX_dllname"));
    auto maxLine = reinterpret_cast<int (*)()>(platform::GetProcAddress(library, "VX_maxline"));
    ASSERT_NE(dllName, nullptr);
    ASSERT_NE(maxLine, nullptr);
    char text[256] = {};
    dllName(text);
    EXPECT_EQ(std::string(text), Identity(name));
    EXPECT_GE(maxLine(), 1);
    EXPECT_EQ(platform::GetProcAddress(library, "VX_no_such_function"), nullptr);
    platform::FreeLibrary(library);
  }
}

}  // namespace
