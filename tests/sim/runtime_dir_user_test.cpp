// A second local user creates /dev/shm/vexa-<uid> of the owner first. Without $XDG_RUNTIME_DIR
// the owner's libVexa, board library and vexa-sim say which folder they refused and why; with
// the owner's private $XDG_RUNTIME_DIR libVexa and vexa-sim work there and meet. Needs root
// (useradd); skips otherwise.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "include/vexa.h"
#include "tests/sim/sim_test_util.h"
#include "tests/support/local_user.h"

namespace {

#define VX(handle, name) reinterpret_cast<decltype(&::name)>(dlsym((handle), #name))

// vexa-sim run as a given user, with $XDG_RUNTIME_DIR set (or not) and no $VEXA_RUNTIME_DIR;
// stdout and stderr go to one pipe.
class UserSim {
 public:
  UserSim(const testutil::LocalUser& user, const std::string& folder, const char* xdg) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      m_process = std::make_unique<testutil::ChildProcess>(-1, -1);
      return;
    }
    const pid_t pid = user.Start([&] {
      if (dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0) _exit(123);
      unsetenv("VEXA_RUNTIME_DIR");
      if (xdg == nullptr)
        unsetenv("XDG_RUNTIME_DIR");
      else
        setenv("XDG_RUNTIME_DIR", xdg, 1);
      execl(VEXA_SIM_PROGRAM, VEXA_SIM_PROGRAM, "run", folder.c_str(), static_cast<char*>(nullptr));
      _exit(124);
    });
    close(out[1]);
    m_process = std::make_unique<testutil::ChildProcess>(pid, out[0]);
  }

  // Reads output until text appears (true) or the output ends or 20 s pass (false).
  bool WaitFor(const std::string& text) { return m_process->WaitFor(text); }
  const std::string& Output() const { return m_process->OutputSoFar(); }
  // Exit code after signal (0 for none), or 128 + the signal that ended it.
  int Stop(int signal) {
    if (signal != 0) m_process->Signal(signal);
    return m_process->Wait();
  }

 private:
  std::unique_ptr<testutil::ChildProcess> m_process;
};

// In a child of the user: the environment without $VEXA_RUNTIME_DIR and with xdg (or without
// one) as $XDG_RUNTIME_DIR, folder as the current directory, stderr into <folder>/stderr.txt.
bool Enter(const std::string& folder, const char* xdg) {
  unsetenv("VEXA_RUNTIME_DIR");
  if (xdg == nullptr)
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", xdg, 1);
  const int err = open((folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  return chdir(folder.c_str()) == 0 && err >= 0 && dup2(err, 2) >= 0;
}

// libVexa loaded as the user in folder: what VX_DIO_Open(1) and, when that succeeds, the inputs
// of DIO 1 once they equal want (or after two seconds) returned.
std::string LoadAndRead(const testutil::LocalUser& user, const std::string& folder, const char* xdg, uint16_t want) {
  return user.Report([&] {
    if (!Enter(folder, xdg)) return std::string("no folder");
    void* lib = dlopen(VEXA_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return std::string("no library");
    const int32_t opened = VX(lib, VX_DIO_Open)(1);
    std::string text = "open " + std::to_string(opened);
    if (opened == 0) {
      uint16_t in = 0;
      for (int i = 0; i < 400 && VX(lib, VX_DIO_InData)(1, &in) == 0 && in != want; ++i) {
        const timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
      }
      char hex[16];
      std::snprintf(hex, sizeof hex, " in %04X", in);
      text += hex;
      VX(lib, VX_DIO_Close)(1);
    }
    dlclose(lib);
    return text;
  });
}

// The board library loaded and unloaded on its own as the user in folder, without
// $XDG_RUNTIME_DIR.
std::string LoadBoardLibrary(const testutil::LocalUser& user, const std::string& folder) {
  std::string path = VEXA_LIB_PATH;
  path = path.substr(0, path.rfind('/')) + "/libVX20Mst.so";
  return user.Report([&] {
    if (!Enter(folder, nullptr)) return std::string("no folder");
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return std::string("no library");
    dlclose(lib);
    return std::string("loaded");
  });
}

class RuntimeDirUserTest : public testutil::TempDirTest {};

TEST_F(RuntimeDirUserTest, DefaultFolderTakenByAnotherUserIsNamedAndXdgRuntimeDirServes) {
  testutil::LocalUser owner('o');
  if (!owner.Made()) GTEST_SKIP() << "a second local user is needed: " << owner.Problem();
  testutil::LocalUser squatter('s');
  ASSERT_TRUE(squatter.Made()) << squatter.Problem();
  const std::string shm = "/dev/shm/vexa-" + std::to_string(owner.Uid());
  testutil::RemoveAtEnd removeShm{shm};
  testutil::RemoveTree(shm);  // left by an earlier user of that uid

  // The configuration folder and a private $XDG_RUNTIME_DIR, both the owner's.
  testutil::WriteFile(Work("Vexa.ini"), simtest::VexaIni({"VX20Mst"}, {{"DIO_1", 1, 1, "1"}}));
  testutil::WriteFile(Work("VexaSim.ini"), "[DIO_1]\nInput=0x1234\n");
  const std::string xdg = m_root + "/xdg";
  ASSERT_EQ(mkdir(xdg.c_str(), 0700), 0);
  ASSERT_EQ(chmod(m_root.c_str(), 0711), 0);
  for (const std::string& dir : {m_work, xdg}) ASSERT_EQ(chown(dir.c_str(), owner.Uid(), owner.Gid()), 0);

  ASSERT_EQ(squatter.Run([&] { return mkdir(shm.c_str(), 0700) == 0 ? 0 : 1; }), 0);
  const std::string refusal = "runtime directory " + shm + " refused: owned by uid " + std::to_string(squatter.Uid());

  // Without $XDG_RUNTIME_DIR: inert, and the one line says why.
  EXPECT_EQ(LoadAndRead(owner, m_work, nullptr, 0), "open 4");
  EXPECT_EQ(testutil::ReadFile(Work("stderr.txt")),
            "libVexa: the log (VexaLog) could not be opened in the current directory or runtime directory (" + refusal +
                "); the library is inactive: every Open returns 4\n");
  EXPECT_EQ(LoadBoardLibrary(owner, m_work), "loaded");
  EXPECT_EQ(testutil::ReadFile(Work("stderr.txt")), "VX20Mst: cannot open the library log VX20MstLog (error " +
                                                        std::to_string(EPERM) + ": " + refusal +
                                                        "); the library stays inert\n");
  UserSim refused(owner, m_work, nullptr);
  EXPECT_FALSE(refused.WaitFor("running on")) << refused.Output();
  EXPECT_EQ(refused.Stop(0), 1);
  EXPECT_NE(refused.Output().find(refusal), std::string::npos) << refused.Output();

  // With it: the simulator and the application meet in <xdg>/vexa.
  UserSim sim(owner, m_work, xdg.c_str());
  ASSERT_TRUE(sim.WaitFor("vexa-sim: running on")) << sim.Output();
  EXPECT_NE(sim.Output().find("device " + xdg + "/vexa/dev/VX20Drv0"), std::string::npos) << sim.Output();
  EXPECT_EQ(LoadAndRead(owner, m_work, xdg.c_str(), 0x1234), "open 0 in 1234");
  EXPECT_EQ(testutil::ReadFile(Work("stderr.txt")), "");
  EXPECT_EQ(sim.Stop(SIGTERM), 0) << sim.Output();
}

}  // namespace
