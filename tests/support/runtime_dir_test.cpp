// Which runtime folder a process chooses and what it refuses: $VEXA_RUNTIME_DIR, then
// $XDG_RUNTIME_DIR/vexa, then /dev/shm/vexa-<uid>; symbolic links as the folder, obj/ and dev/
// planted by this or another user; and the default folder taken first by a second local user.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "support/platform/error.h"
#include "support/platform/runtime_dir.h"
#include "tests/common/temp_dir.h"
#include "tests/support/local_user.h"

namespace {

constexpr uid_t kOtherUid = 65534;

// "ok <folder>" or the refusal line.
std::string Outcome(bool (*choose)(std::string&)) {
  std::string dir;
  if (choose(dir)) return "ok " + dir;
  return platform::RuntimeDirProblem();
}

// text with every "{}" replaced by value.
std::string Fill(std::string text, const std::string& value) {
  for (size_t at = 0; (at = text.find("{}", at)) != std::string::npos; at += value.size()) text.replace(at, 2, value);
  return text;
}

void MakeDir(const std::string& path, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;  // whatever the umask
}

class RuntimeDirTest : public testutil::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr) m_savedXdg = xdg;
    m_hadXdg = xdg != nullptr;
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    if (m_hadXdg)
      setenv("XDG_RUNTIME_DIR", m_savedXdg.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    TempDirTest::TearDown();
  }

  std::string m_savedXdg;
  bool m_hadXdg = false;
};

TEST_F(RuntimeDirTest, VexaRuntimeDirThenXdgRuntimeDir) {
  const struct {
    const char* what;
    bool vexaSet;
    const char* xdgTail;   // appended to the case's xdg folder
    mode_t vexaSubMode;    // mode of an existing <xdg>/vexa, 0 for none
    std::string expected;  // {} stands for the case's xdg folder
  } cases[] = {
      {"VEXA_RUNTIME_DIR wins", true, "", 0, "ok " + m_runtime},
      {"the user's XDG folder", false, "", 0, "ok {}/vexa"},
      {"trailing slashes", false, "//", 0, "ok {}/vexa"},
      {"an existing private vexa folder", false, "", 0700, "ok {}/vexa"},
      // Inside the user's own folder nothing is passed over: the user has to mend it.
      {"an open vexa folder", false, "", 0777,
       "runtime directory {}/vexa refused: writable by group or others (chmod 700 it)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string xdg = m_root + "/xdg" + std::to_string(++n);
    MakeDir(xdg, 0700);
    if (c.vexaSubMode != 0) MakeDir(xdg + "/vexa", c.vexaSubMode);
    if (c.vexaSet)
      setenv("VEXA_RUNTIME_DIR", m_runtime.c_str(), 1);
    else
      unsetenv("VEXA_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", (xdg + c.xdgTail).c_str(), 1);
    const std::string expected = Fill(c.expected, xdg);
    EXPECT_EQ(Outcome(platform::RuntimeDir), expected) << c.what;
    if (expected.rfind("ok ", 0) == 0) {
      struct stat st {};
      ASSERT_EQ(stat(expected.substr(3).c_str(), &st), 0) << c.what;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
    }
  }
}

// Each case plants files under <case>/ and sets VEXA_RUNTIME_DIR to <case>/rt. A link as the
// runtime folder is followed only when it is this user's; obj/ and dev/ are never links.
TEST_F(RuntimeDirTest, LinksAndSubfoldersArePlantedAndRefused) {
  const bool root = geteuid() == 0;
  using Plant = std::function<void(const std::string& base)>;
  const Plant ownLinkToPrivateFolder = [](const std::string& base) {
    MakeDir(base + "/target", 0700);
    ASSERT_EQ(symlink((base + "/target").c_str(), (base + "/rt").c_str()), 0);
  };
  const Plant privateFolder = [](const std::string& base) { MakeDir(base + "/rt", 0700); };
  const struct {
    const char* what;
    bool needsRoot;
    bool (*choose)(std::string&);
    Plant plant;
    std::string expected;  // {} stands for the case's folder
  } cases[] = {
      {"own link to a private folder", false, platform::RuntimeDir, ownLinkToPrivateFolder, "ok {}/rt"},
      {"objects through the own link", false, platform::ObjectDir, ownLinkToPrivateFolder, "ok {}/rt/obj"},
      {"link of another user", true, platform::RuntimeDir,
       [&](const std::string& base) {
         ownLinkToPrivateFolder(base);
         ASSERT_EQ(lchown((base + "/rt").c_str(), kOtherUid, kOtherUid), 0);
       },
       "runtime directory {}/rt refused: a symbolic link owned by uid 65534"},
      {"own link to another user's folder", true, platform::RuntimeDir,
       [&](const std::string& base) {
         ownLinkToPrivateFolder(base);
         ASSERT_EQ(chown((base + "/target").c_str(), kOtherUid, kOtherUid), 0);
       },
       "runtime directory {}/rt refused: owned by uid 65534"},
      {"own link to an open folder", false, platform::RuntimeDir,
       [&](const std::string& base) {
         ownLinkToPrivateFolder(base);
         ASSERT_EQ(chmod((base + "/target").c_str(), 0777), 0);
       },
       "runtime directory {}/rt refused: writable by group or others (chmod 700 it)"},
      {"own link to nothing", false, platform::RuntimeDir,
       [](const std::string& base) { ASSERT_EQ(symlink((base + "/gone").c_str(), (base + "/rt").c_str()), 0); },
       "runtime directory {}/rt refused: a symbolic link to nothing usable: No such file or directory"},
      {"obj/ a link to a private folder", false, platform::ObjectDir,
       [&](const std::string& base) {
         privateFolder(base);
         MakeDir(base + "/elsewhere", 0700);
         ASSERT_EQ(symlink((base + "/elsewhere").c_str(), (base + "/rt/obj").c_str()), 0);
       },
       "runtime directory {}/rt/obj refused: a symbolic link"},
      {"dev/ a link to a private folder", false, platform::DeviceDir,
       [&](const std::string& base) {
         privateFolder(base);
         MakeDir(base + "/elsewhere", 0700);
         ASSERT_EQ(symlink((base + "/elsewhere").c_str(), (base + "/rt/dev").c_str()), 0);
       },
       "runtime directory {}/rt/dev refused: a symbolic link"},
      {"obj/ writable by the group", false, platform::ObjectDir,
       [&](const std::string& base) {
         privateFolder(base);
         MakeDir(base + "/rt/obj", 0770);
       },
       "runtime directory {}/rt/obj refused: writable by group or others (chmod 700 it)"},
      {"dev/ of another user", true, platform::DeviceDir,
       [&](const std::string& base) {
         privateFolder(base);
         MakeDir(base + "/rt/dev", 0700);
         ASSERT_EQ(chown((base + "/rt/dev").c_str(), kOtherUid, kOtherUid), 0);
       },
       "runtime directory {}/rt/dev refused: owned by uid 65534"},
      {"obj/ a plain file", false, platform::ObjectDir,
       [&](const std::string& base) {
         privateFolder(base);
         testutil::WriteFile(base + "/rt/obj", "x");
       },
       "runtime directory {}/rt/obj refused: not a directory"},
      {"dev/ missing", false, platform::DeviceDir, privateFolder, "ok {}/rt/dev"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string base = m_root + "/case" + std::to_string(++n);
    if (c.needsRoot && !root) continue;  // only root can hand a file to another user
    MakeDir(base, 0700);
    c.plant(base);
    setenv("VEXA_RUNTIME_DIR", (base + "/rt").c_str(), 1);
    const std::string expected = Fill(c.expected, base);
    EXPECT_EQ(Outcome(c.choose), expected) << c.what;
    if (expected.rfind("ok ", 0) == 0) {
      struct stat st {};
      ASSERT_EQ(stat(expected.substr(3).c_str(), &st), 0) << c.what;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
    } else {
      EXPECT_NE(platform::LastErrno(), 0) << c.what;
    }
  }
  EXPECT_TRUE(testutil::Exists(m_root + "/case2/target/obj")) << "made in the link's target";
}

// A second local user takes /dev/shm/vexa-<uid> of the owner first, as a folder or as a link
// to a folder of the owner. The owner's process then finds its folder through $XDG_RUNTIME_DIR,
// or, without a usable one, is told which folder was refused and why.
TEST_F(RuntimeDirTest, DefaultFolderTakenFirstByAnotherUser) {
  testutil::LocalUser owner('o');
  if (!owner.Made()) GTEST_SKIP() << "a second local user is needed: " << owner.Problem();
  testutil::LocalUser squatter('s');
  ASSERT_TRUE(squatter.Made()) << squatter.Problem();
  const std::string shm = "/dev/shm/vexa-" + std::to_string(owner.Uid());
  testutil::RemoveAtEnd removeShm{shm};
  testutil::RemoveTree(shm);  // left by an earlier user of that uid

  // The owner's folders: <root>/home (0700, the owner's) with xdg (0700), openxdg (0770) and
  // target (0700) inside; <root> lets everyone through.
  ASSERT_EQ(chmod(m_root.c_str(), 0711), 0);
  const std::string home = m_root + "/home";
  for (const auto& [name, mode] : {std::pair{"", 0700}, {"/xdg", 0700}, {"/openxdg", 0770}, {"/target", 0700}}) {
    MakeDir(home + name, static_cast<mode_t>(mode));
    ASSERT_EQ(chown((home + name).c_str(), owner.Uid(), owner.Gid()), 0);
  }
  const std::string foreignXdg = m_root + "/foreignxdg";
  MakeDir(foreignXdg, 0700);
  ASSERT_EQ(chown(foreignXdg.c_str(), squatter.Uid(), squatter.Gid()), 0);

  // The owner's view for each $XDG_RUNTIME_DIR, one line per case from a child of the owner.
  const std::vector<const char*> xdgs = {nullptr, "xdg", "openxdg", "foreign", "relative"};
  auto ownerView = [&] {
    return owner.Report([&] {
      unsetenv("VEXA_RUNTIME_DIR");
      std::string all;
      for (const char* xdg : xdgs) {
        const std::string path = xdg == nullptr                   ? ""
                                 : std::string(xdg) == "foreign"  ? foreignXdg
                                 : std::string(xdg) == "relative" ? "run/user"
                                                                  : home + "/" + xdg;
        if (xdg == nullptr)
          unsetenv("XDG_RUNTIME_DIR");
        else
          setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        all += Outcome(platform::RuntimeDir) + "\n";
      }
      return all;
    });
  };

  // The squatter's folder.
  ASSERT_EQ(squatter.Run([&] { return mkdir(shm.c_str(), 0700) == 0 ? 0 : 1; }), 0);
  const std::string refused = "runtime directory " + shm + " refused: owned by uid " + std::to_string(squatter.Uid());
  EXPECT_EQ(ownerView(), refused + "\n" +                    //
                             "ok " + home + "/xdg/vexa\n" +  //
                             refused + " ($XDG_RUNTIME_DIR " + home +
                             "/openxdg passed over: writable by group or others (chmod 700 it))\n" +  //
                             refused + " ($XDG_RUNTIME_DIR " + foreignXdg + " passed over: owned by uid " +
                             std::to_string(squatter.Uid()) + ")\n" +  //
                             refused + " ($XDG_RUNTIME_DIR run/user passed over: not an absolute path)\n");

  // The squatter's link to a private folder of the owner: it would pass every check on the
  // target, but the owner never chose it.
  ASSERT_EQ(squatter.Run([&] {
    return rmdir(shm.c_str()) == 0 && symlink((home + "/target").c_str(), shm.c_str()) == 0 ? 0 : 1;
  }),
            0);
  const std::string view = ownerView();
  EXPECT_EQ(view.substr(0, view.find('\n')),
            "runtime directory " + shm + " refused: a symbolic link owned by uid " + std::to_string(squatter.Uid()));
  EXPECT_NE(view.find("ok " + home + "/xdg/vexa\n"), std::string::npos) << view;
}

}  // namespace
