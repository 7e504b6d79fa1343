// Configuration files of libVexa and the VX20Mst board library that are FIFOs, folders or links:
// what only a POSIX file system makes, so Linux only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/vexa/real_board_fixture.h"

using vexatest::kDio1;
using vexatest::Nums;
using vexatest::OneBoard;
using vexatest::RealBoardTest;
using vexatest::VexaChild;

namespace {

VEXA_CHILD_BODY(OpenDioThenCheckBoard) { io.Report(Nums({VX(lib, VX_DIO_Open)(1), VX(lib, VX_CheckBoard)(1)})); }

// Configuration names that are not regular files. The load neither blocks nor fails: such a file
// reads as a missing one, and the counters written at unload never replace what the name is.
struct HostileNameCase {
  const char* file;
  const char* kind;  // "fifo", "fifoLink", "folder", "zeroLink"
  friend std::ostream& operator<<(std::ostream& out, const HostileNameCase& c) {
    return out << c.file << " as " << c.kind;
  }
};

class HostileConfigTest : public RealBoardTest, public ::testing::WithParamInterface<HostileNameCase> {};

TEST_P(HostileConfigTest, LoadReturnsAndTheNameStaysAsItWas) {
  const HostileNameCase& c = GetParam();
  const std::string kind = c.kind;
  MakeDevice(0, 0);
  folder.Write("Vexa.ini", OneBoard("StlMax_1=10\r\nTimeOutTimes_1=0\r\n") + kDio1);
  folder.Write("VexaLog.ini", "[LOG]\r\nLOGLEVEL=FFFFFF07H\r\n");
  const std::string path = folder.path() + "/" + c.file;
  std::filesystem::remove(path);
  int made = -1;
  if (kind == "fifo") made = mkfifo(path.c_str(), 0600);
  if (kind == "fifoLink")
    made = mkfifo((path + ".fifo").c_str(), 0600) | symlink((path + ".fifo").c_str(), path.c_str());
  if (kind == "folder") made = mkdir(path.c_str(), 0700);
  if (kind == "zeroLink") made = symlink("/dev/zero", path.c_str());
  ASSERT_EQ(made, 0) << kind;
  struct stat before {};
  ASSERT_EQ(lstat(path.c_str(), &before), 0);

  VexaChild child(folder, "OpenDioThenCheckBoard");
  std::string line;
  ASSERT_TRUE(child.NextWithin(20000, &line)) << "the load of libVexa did not return";
  // Without Vexa.ini there is no board and no unit.
  EXPECT_EQ(line, std::string(c.file) == "Vexa.ini" ? "9 3" : "0 0");
  EXPECT_EQ(child.Wait(), 0);
  struct stat after {};
  ASSERT_EQ(lstat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    struct stat st {};
    ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << entry.path() << " is writable by everyone";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileConfigTest, ::testing::ValuesIn([] {
                           std::vector<HostileNameCase> cases;
                           for (const char* file : {"Vexa.ini", "VexaLog.ini", "VX20Mst.ini", "VX20MstLog.ini"})
                             for (const char* kind : {"fifo", "fifoLink", "folder", "zeroLink"})
                               cases.push_back({file, kind});
                           return cases;
                         }()),
                         [](const auto& info) {
                           std::string name = std::string(info.param.file) + "_" + info.param.kind;
                           std::erase(name, '.');
                           return name;
                         });

}  // namespace
