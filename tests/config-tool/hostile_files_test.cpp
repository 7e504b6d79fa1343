// The tool's readers on names that are not regular files: a FIFO, a link to one, a folder and a
// link to /dev/zero are refused at once as "not a configuration file", never read or waited on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "test_util.h"
#include "tests/common/child_process.h"

using namespace vexacfg;

namespace {

using testutil::ExitCodeWithin20s;

// Makes `path` a FIFO, a link to one, a folder or a link to /dev/zero.
int MakeHostile(const std::string& path, const std::string& kind) {
  if (kind == "fifo") return mkfifo(path.c_str(), 0600);
  if (kind == "fifoLink")
    return mkfifo((path + ".fifo").c_str(), 0600) | symlink((path + ".fifo").c_str(), path.c_str());
  if (kind == "folder") return mkdir(path.c_str(), 0700);
  return symlink("/dev/zero", path.c_str());
}

struct KindCase {
  const char* kind;
  const char* what;  // how the message names it
};
constexpr KindCase kKinds[] = {
    {"fifo", "a FIFO"}, {"fifoLink", "a FIFO"}, {"folder", "a folder"}, {"zeroLink", "a device"}};

// The reason must say what the file is, not that it is missing.
int ExpectRefused(bool ok, const std::string& error, const char* what) {
  const bool right = !ok && error.find("not a configuration file (" + std::string(what) + ")") != std::string::npos &&
                     error.find("no such file") == std::string::npos;
  if (!right) std::fprintf(stderr, "ok=%d error=%s\n", ok, error.c_str());
  return right ? 0 : 1;
}

TEST(HostileFiles, ReadersRefuseNonRegularFilesAtOnce) {
  for (const auto& c : kKinds) {
    vexacfg_test::TempFolder dir;
    const std::string vexaIni = dir.file("Vexa.ini");
    const std::string table = dir.file("ModelTbl.ini");
    ASSERT_EQ(MakeHostile(vexaIni, c.kind), 0) << c.kind;
    ASSERT_EQ(MakeHostile(table, c.kind), 0) << c.kind;

    EXPECT_EQ(ExitCodeWithin20s([&] {
                auto m = std::make_unique<ConfigModel>();
                m->SetOutputFolder(dir.path());
                std::string error;
                const bool ok = LoadVexaIni(*m, &error);
                return ExpectRefused(ok, error, c.what);
              }),
              0)
        << "LoadVexaIni, " << c.kind;
    EXPECT_EQ(ExitCodeWithin20s([&] {
                auto m = std::make_unique<ConfigModel>();
                std::string error;
                const bool ok = LoadModelTable(*m, table, &error);
                // The tool runs on with the placeholder model.
                const bool placeholder = m->ModelLists[kAda].size() == 1 && m->ModelLists[kAda][0].Model == "--";
                return ExpectRefused(ok, error, c.what) + (placeholder ? 0 : 2);
              }),
              0)
        << "LoadModelTable, " << c.kind;
    EXPECT_EQ(ExitCodeWithin20s([&] {
                MemIniFile ini(vexaIni);
                std::string error;
                const bool ok = ini.Load(&error);
                return ExpectRefused(ok, error, c.what);
              }),
              0)
        << "MemIniFile::Load, " << c.kind;
  }
}

TEST(HostileFiles, MissingFilesStillSaySo) {
  vexacfg_test::TempFolder dir;
  std::string bytes, error;
  EXPECT_FALSE(ReadFileBytes(dir.file("none.ini"), bytes, &error));
  EXPECT_EQ(error, dir.file("none.ini") + ": no such file");
  MemIniFile ini(dir.file("none.ini"));
  EXPECT_TRUE(ini.Load(&error));  // a missing file is an empty image
}

}  // namespace
