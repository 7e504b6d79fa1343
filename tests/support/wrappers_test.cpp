/*
 * Tests the platform wrappers of the support library: lexical folding of full paths, creation and
 * refusal of the runtime dir, checks of object names, the open modes of StdFile, and loading
 * libraries by bare name. Every test runs in the folders of testutil::TempDirTest. m_work is the
 * current directory that relative names resolve against, m_root holds scratch files, and m_runtime
 * is the expected runtime dir. Some steps override VEXA_RUNTIME_DIR with setenv, so later checks
 * see the overridden directory, not the fixture's.
 */
#include "support/platform/dynlib.h"
#include "support/platform/path.h"
#include "support/platform/runtime_dir.h"
#include "support/stdfile.h"
#include "tests/common/temp_dir.h"

namespace {

using testutil::ReadFile;
using testutil::WriteFile;

class WrapperTest : public testutil::TempDirTest {};

TEST_F(WrapperTest, FullPathIsFoldedLexically) {
  // Folding is purely textual. "./x/../b.ini" drops ".", then x and ".." cancel, giving
  // m_work/b.ini. A ".." above the root is dropped, so "/a/b/../../../c" gives "/c". A trailing
  // slash is removed.
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"a.ini", m_work + "/a.ini"}, {"./x/../b.ini", m_work + "/b.ini"}, {"/x//y/./z/../w", "/x/y/w"}, {"/..", "/"},
      {"/a/b/../../../c", "/c"},    {"sub/", m_work + "/sub"},
  };
  for (const auto& c : cases) {
    char out[260];
    ASSERT_TRUE(platform::GetFullPathName(c.name, out, sizeof out)) << c.name;
    EXPECT_EQ(std::string(out), c.expected) << c.name;
  }
  // The folded result "/a/very/long/name" needs 18 bytes but only 8 are given. The call fails and
  // clears the buffer rather than leaving "keep" or a truncated path.
  char small[8] = "keep";
  EXPECT_FALSE(platform::GetFullPathName("/a/very/long/name", small, sizeof small));
  EXPECT_STREQ(small, "");
  char out[16];
  // An empty name and a null name both fail rather than resolving to the current directory.
  EXPECT_FALSE(platform::GetFullPathName("", out, sizeof out));
  EXPECT_FALSE(platform::GetFullPathName(nullptr, out, sizeof out));
}

TEST_F(WrapperTest, RuntimeDirIsCreatedPrivateAndRefusedWhenUnsafe) {
  std::string dir;
  ASSERT_TRUE(platform::RuntimeDir(dir));
  EXPECT_EQ(dir, m_runtime);
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Write permission for others (0702) makes the directory unsafe, so the next call refuses it and
  // states the reason.
  ASSERT_EQ(chmod(dir.c_str(), 0702), 0);
  EXPECT_FALSE(platform::RuntimeDir(dir));
  EXPECT_NE(std::string(platform::RuntimeDirProblem()).find("writable by group or others"), std::string::npos);
  const std::string file = m_root + "/plainfile";
  WriteFile(file, "x");
  setenv("VEXA_RUNTIME_DIR", file.c_str(), 1);
  EXPECT_FALSE(platform::RuntimeDir(dir));
  EXPECT_NE(std::string(platform::RuntimeDirProblem()).find("not a directory"), std::string::npos);

  // A directory of another user: as root a private folder handed to nobody, otherwise '/'.
  std::string foreign = "/";
  // As root, "/" belongs to the test's own uid and would not count as foreign, so a directory
  // owned by another uid is made instead.
  if (geteuid() == 0) {
    foreign = m_root + "/foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  }
  setenv("VEXA_RUNTIME_DIR", foreign.c_str(), 1);
  EXPECT_FALSE(platform::RuntimeDir(dir));
  EXPECT_NE(std::string(platform::RuntimeDirProblem()).find("owned by uid "), std::string::npos);
}

// The limit is 255 characters, shown by 255 passing and 256 failing. Separators, "." and ".."
// alone, a ".." inside the name, and an embedded NUL all fail.
TEST_F(WrapperTest, ObjectNamesAreChecked) {
  EXPECT_TRUE(platform::ValidObjectName("SIO(1)RcvBuff00Map.Map"));
  EXPECT_TRUE(platform::ValidObjectName(std::string(255, 'a')));
  const std::string bad[] = {"", ".", "..", "a/b", "a..b", std::string(256, 'a'), std::string("a\0b", 3)};
  for (const auto& name : bad) EXPECT_FALSE(platform::ValidObjectName(name)) << name;
}

// kOpenAlways keeps and appends to the old content, while kCreateAlways empties the file. Closing
// twice is harmless, and a closed file refuses Write with -1.
TEST_F(WrapperTest, StdFileAppendsOrEmpties) {
  WriteFile(Work("f.log"), "old\r\n");
  StdFile file;
  ASSERT_TRUE(file.Open("f.log", StdFile::kOpenAlways));
  EXPECT_FALSE(file.Open("other.log", StdFile::kOpenAlways));  // the open file stays
  EXPECT_EQ(file.Write("new\r\n", 5), 5);
  char buf[4];
  EXPECT_EQ(file.Read(buf, 4), -1);  // opened for writing only
  file.Close();
  EXPECT_EQ(ReadFile(Work("f.log")), "old\r\nnew\r\n");
  ASSERT_TRUE(file.Open("f.log", StdFile::kCreateAlways));
  EXPECT_EQ(file.Write("x", 1), 1);
  file.Close();
  file.Close();
  EXPECT_EQ(ReadFile(Work("f.log")), "x");
  EXPECT_EQ(file.Write("x", 1), -1);
  EXPECT_FALSE(file.Open("missing.log", StdFile::kOpenExisting));
}

TEST_F(WrapperTest, LibrariesLoadByBareNameBesideTheProgramNeverFromTheCurrentDirectory) {
  void* lib = platform::LoadLibraryByName("SupportTestPlugin.dll");
  ASSERT_NE(lib, nullptr) << platform::LastLoadError();
  auto* answer = reinterpret_cast<int (*)()>(platform::GetProcAddress(lib, "SupportTestPluginAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(platform::GetProcAddress(lib, "NoSuchSymbol"), nullptr);
  platform::FreeLibrary(lib);
  // Its static log worked from the load and unload handlers.
  const std::string log = ReadFile(Work("PluginLog_0000.log"));
  EXPECT_NE(log.find("##    ---------- Plugin Service Start ----------\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("**   answer\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("##    ---------- Plugin Service Stop -----------\r\n"), std::string::npos) << log;

  // The name is matched regardless of letter case, with or without ".dll" in any case.
  for (const char* name : {"supporttestplugin", "SUPPORTTESTPLUGIN.DLL", "libsupportTestPlugin"}) {
    void* again = platform::LoadLibraryByName(name);
    EXPECT_NE(again, nullptr) << name << ": " << platform::LastLoadError();
    platform::FreeLibrary(again);
  }

  // A library present only in the current directory is not found.
  const std::string copy = Work("libCwdOnly.so");
  // The real plugin's bytes are copied from the folder of SUPPORT_TEST_HELPER. Only the copy's
  // location makes it unloadable, not its content.
  WriteFile(copy, ReadFile(std::string(SUPPORT_TEST_HELPER).substr(0, std::string(SUPPORT_TEST_HELPER).rfind('/')) +
                           "/libSupportTestPlugin.so"));
  EXPECT_EQ(platform::LoadLibraryByName("CwdOnly"), nullptr);
  EXPECT_NE(std::string(platform::LastLoadError()), "");
  // An explicit "./" prefix does not reach the current directory either.
  EXPECT_EQ(platform::LoadLibraryByName("./CwdOnly"), nullptr);
}

}  // namespace
