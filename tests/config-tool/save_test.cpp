// Saving: each file is replaced atomically with a unique temporary file, concurrent savers and
// readers never see half a file, failures carry the real reason and change nothing on disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "config-tool/core/memini.h"
#include "support/platform/error.h"
#include "support/platform/file.h"
#include "test_util.h"

using namespace vexacfg;
using vexacfg_test::ReadAll;
using vexacfg_test::TempFolder;
using vexacfg_test::WriteAll;

namespace {

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// A child process running `body`; its text (the first failure, or "") comes back through a
// pipe and its exit status tells whether it finished.
class ChildRun {
 public:
  template <class F>
  explicit ChildRun(F&& body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      const std::string text = body();
      const ssize_t n = write(fds[1], text.data(), text.size());
      _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    close(fds[1]);
    m_fd = fds[0];
  }
  bool Running() {
    if (!m_ended && m_pid > 0 && waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_ended = true;
    return m_pid > 0 && !m_ended;
  }
  // Waits for the end; the text the child sent, or a note when it did not end normally.
  std::string Finish() {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(m_fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(m_fd);
    if (!m_ended && waitpid(m_pid, &m_status, 0) == m_pid) m_ended = true;
    if (!m_ended || !WIFEXITED(m_status) || WEXITSTATUS(m_status) != 0) text += " [child did not end normally]";
    return text;
  }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_ended = false;
  int m_status = 0;
};

}  // namespace

// Two processes save different images of one file in a loop while this one reads it: every
// read is one whole image and no save fails.
TEST(Save, TwoSaversAndAReaderSeeWholeFilesOnly) {
  TempFolder dir;
  const std::string path = dir.file("Vexa.ini");
  std::string images[3];
  for (int i = 0; i < 3; ++i)
    for (int line = 0; line < 4000; ++line)
      images[i] += "[CTR_" + std::to_string(i) + "_" + std::to_string(line) + "]\r\nMstFlg=3\r\n";
  WriteAll(path, images[2]);

  // Each saver saves at least 200 times and goes on until the reader has read enough (a
  // round limit as a backstop); the reader reads as long as a saver runs.
  const std::string stop = dir.file("stop");
  auto saver = [&](int which) {
    return [&, which]() -> std::string {
      std::string first;
      for (int round = 0; round < 20000 && (round < 200 || access(stop.c_str(), F_OK) != 0); ++round) {
        std::string error;
        if (!WriteFileBytes(path, images[which], &error) && first.empty())
          first = error.empty() ? "failed, no reason" : error;
      }
      return first;
    };
  };
  ChildRun a(saver(0));
  ChildRun b(saver(1));
  int reads = 0, torn = 0;
  std::string sample;
  while (a.Running() || b.Running()) {
    if (reads == 2000) WriteAll(stop, "");
    std::string seen;
    ReadFileBytes(path, seen, nullptr);
    ++reads;
    if (seen != images[0] && seen != images[1] && seen != images[2]) {
      ++torn;
      if (sample.empty()) sample = "size " + std::to_string(seen.size());
    }
  }
  const std::string errorA = a.Finish();
  const std::string errorB = b.Finish();
  EXPECT_EQ(errorA, "");
  EXPECT_EQ(errorB, "");
  EXPECT_EQ(errorA.find("(Success)"), std::string::npos);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads, first: " << sample;
  EXPECT_GT(reads, 0);
  const std::string last = ReadAll(path);
  EXPECT_TRUE(last == images[0] || last == images[1]);
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"Vexa.ini", "stop"}));  // no temporary left
}

TEST(Save, ReplacedFileKeepsItsModeNewFileGetsTheUmask) {
  TempFolder dir;
  const mode_t oldMask = umask(027);
  const std::string fresh = dir.file("new.ini");
  EXPECT_TRUE(platform::ReplaceFile(fresh, "a"));
  EXPECT_EQ(ModeOf(fresh) & 07777, 0640u);

  const std::string kept = dir.file("kept.ini");
  WriteAll(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
  EXPECT_TRUE(platform::ReplaceFile(kept, "new"));
  EXPECT_EQ(ModeOf(kept) & 07777, 0604u);
  EXPECT_EQ(ReadAll(kept), "new");

  // A link to a device is replaced by a plain file with a new file's mode, never the
  // device's 0666; the device stays as it was.
  const std::string link = dir.file("log.ini");
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
  EXPECT_TRUE(platform::ReplaceFile(link, "[A]\r\n"));
  EXPECT_TRUE(S_ISREG(ModeOf(link)));
  EXPECT_EQ(ModeOf(link) & 07777, 0640u);
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  umask(oldMask);
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"kept.ini", "log.ini", "new.ini"}));
}

TEST(Save, FailureReportsTheRealReasonAndChangesNothing) {
  TempFolder dir;
  WriteAll(dir.file("plain"), "not a folder");
  std::filesystem::create_directories(dir.file("Vexa.ini/inside"));
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  std::vector<Case> cases = {
      {"folder is a file", dir.file("plain/Vexa.ini"), ENOTDIR},
      {"folder missing", dir.file("gone/Vexa.ini"), ENOENT},
      {"target is a folder", dir.file("Vexa.ini"), EISDIR},
  };
  // Root writes into read-only folders, so that case needs an ordinary user.
  if (geteuid() != 0) {
    std::filesystem::create_directory(dir.file("locked"));
    WriteAll(dir.file("locked/Vexa.ini"), "old");
    ASSERT_EQ(chmod(dir.file("locked").c_str(), 0555), 0);
    cases.push_back({"read-only folder", dir.file("locked/Vexa.ini"), EACCES});
  }
  const auto before = Listing(dir.path());
  for (const auto& c : cases) {
    std::string error;
    platform::SetLastErrno(0);
    EXPECT_FALSE(WriteFileBytes(c.path, "[VEXA]\r\n", &error)) << c.name;
    EXPECT_EQ(platform::LastErrno(), c.error) << c.name;
    EXPECT_EQ(error.find(c.path + ": "), 0u) << c.name << ": " << error;
    EXPECT_NE(error.find(std::string("(") + std::strerror(c.error) + ")"), std::string::npos)
        << c.name << ": " << error;
    EXPECT_EQ(error.find("Success"), std::string::npos) << c.name << ": " << error;
  }
  EXPECT_EQ(Listing(dir.path()), before);
  EXPECT_EQ(Listing(dir.file("Vexa.ini")), std::set<std::string>{"inside"});
  if (geteuid() != 0) {
    EXPECT_EQ(ReadAll(dir.file("locked/Vexa.ini")), "old");
    EXPECT_EQ(Listing(dir.file("locked")), std::set<std::string>{"Vexa.ini"});
    chmod(dir.file("locked").c_str(), 0755);
  }
}

class FailedSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // The saved configuration: one board with a library INI, one unit.
    m = vexacfg_test::ModelWithTable();
    m->SetOutputFolder(dir.path());
    vexacfg_test::SetBoard(*m, 0, 1, 6, 1, 20, 6, 1);
    ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 0, 0, kDio, &notes));
    std::string error;
    ASSERT_TRUE(SaveVexaIni(*m, nullptr, &error)) << error;
    ASSERT_TRUE(SaveConfigDat(*m, &error)) << error;
    for (const char* name : {"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"}) saved[name] = ReadAll(dir.file(name));
    // The edit about to be saved: another baud rate, a second line in use.
    vexacfg_test::SetBoard(*m, 0, 1, 6, 1, 30, 12, 2);
    ASSERT_TRUE(vexacfg_test::Drop(*m, 0, 1, 5, kAda, &notes, 2));
  }
  // What the edit gives when saved where nothing gets in the way.
  std::map<std::string, std::string> Expected() {
    TempFolder other;
    const std::string folder = m->OutputFolder;
    m->SetOutputFolder(other.path());
    std::string error;
    EXPECT_TRUE(SaveVexaIni(*m, nullptr, &error)) << error;
    EXPECT_TRUE(SaveConfigDat(*m, &error)) << error;
    std::map<std::string, std::string> out;
    for (const char* name : {"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"}) out[name] = ReadAll(other.file(name));
    m->SetOutputFolder(folder);
    return out;
  }

  TempFolder dir;
  std::unique_ptr<ConfigModel> m;
  vexacfg_test::RecordingNotifier notes;
  std::map<std::string, std::string> saved;
};

// The disk fills up while Vexa.ini is written (a file size limit stands in for it): the old
// Vexa.ini stays whole, the board-library INI saved before it is the new one, and the
// message names the file, the reason and what was saved.
TEST_F(FailedSave, HalfWayKeepsTheOldVexaIni) {
  const auto expected = Expected();
  ASSERT_LT(expected.at("VX20Mst.ini").size(), 200u);
  ASSERT_GT(expected.at("Vexa.ini").size(), 200u);
  ASSERT_GT(expected.at("VexaConfig.dat").size(), 200u);
  ChildRun child([&]() -> std::string {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{200, 200};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "setrlimit failed";
    std::string ini, dat;
    if (SaveVexaIni(*m, nullptr, &ini)) return "Vexa.ini saved despite the limit";
    if (SaveConfigDat(*m, &dat)) return "VexaConfig.dat saved despite the limit";
    return ini + "\n" + dat;
  });
  const std::string errors = child.Finish();
  const std::string iniError = errors.substr(0, errors.find('\n'));
  EXPECT_EQ(iniError.find(dir.file("Vexa.ini") + ": "), 0u) << errors;
  EXPECT_NE(iniError.find(std::strerror(EFBIG)), std::string::npos) << errors;
  EXPECT_NE(iniError.find("Saved: VX20Mst.ini; left as they were: Vexa.ini"), std::string::npos) << errors;
  EXPECT_NE(errors.find(dir.file("VexaConfig.dat") + ": "), std::string::npos) << errors;

  EXPECT_EQ(ReadAll(dir.file("Vexa.ini")), saved["Vexa.ini"]);
  EXPECT_EQ(ReadAll(dir.file("VexaConfig.dat")), saved["VexaConfig.dat"]);
  EXPECT_EQ(ReadAll(dir.file("VX20Mst.ini")), expected.at("VX20Mst.ini"));
  EXPECT_NE(expected.at("VX20Mst.ini"), saved["VX20Mst.ini"]);
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"}));
}

// A board-library INI that cannot be read stops the save before any file is touched.
TEST_F(FailedSave, UnreadableLibraryIniChangesNothing) {
  ASSERT_TRUE(std::filesystem::remove(dir.file("VX20Mst.ini")));
  std::filesystem::create_directory(dir.file("VX20Mst.ini"));
  std::string error;
  TSaveReport report;
  EXPECT_FALSE(SaveVexaIni(*m, nullptr, &error, &report));
  EXPECT_NE(error.find("VX20Mst.ini"), std::string::npos) << error;
  EXPECT_NE(error.find("Nothing was saved"), std::string::npos) << error;
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0].Name, "VX20Mst.ini");
  EXPECT_EQ(report[0].State, TFileSaveResult::Status::Failed);
  EXPECT_EQ(report[0].FailedStep, TFileSaveResult::Step::Read);
  EXPECT_EQ(report[0].Code, platform::kNotRegularFile);
  EXPECT_EQ(report[1].Name, "Vexa.ini");
  EXPECT_EQ(report[1].State, TFileSaveResult::Status::NotWritten);
  EXPECT_EQ(ReadAll(dir.file("Vexa.ini")), saved["Vexa.ini"]);
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"}));
}

// A folder where Vexa.ini belongs: the library INI is saved, Vexa.ini fails with the system's
// reason (never "no error"), and the report says so file by file.
TEST_F(FailedSave, ReportNamesEachFileWithItsReason) {
  ASSERT_TRUE(std::filesystem::remove(dir.file("Vexa.ini")));
  ASSERT_TRUE(std::filesystem::create_directories(dir.file("Vexa.ini") + "/inside"));
  std::string error;
  TSaveReport report;
  EXPECT_FALSE(SaveVexaIni(*m, nullptr, &error, &report));
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0].Name, "VX20Mst.ini");
  EXPECT_EQ(report[0].State, TFileSaveResult::Status::Saved);
  EXPECT_EQ(report[1].Name, "Vexa.ini");
  EXPECT_EQ(report[1].State, TFileSaveResult::Status::Failed);
  EXPECT_EQ(report[1].FailedStep, TFileSaveResult::Step::Write);
  EXPECT_NE(report[1].Code, 0) << error;
  EXPECT_EQ(error.find("Success"), std::string::npos) << error;

  TSaveReport all;
  EXPECT_TRUE(SaveConfigDat(*m, &error, &all));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Name, "VexaConfig.dat");
  EXPECT_EQ(all[0].State, TFileSaveResult::Status::Saved);
}
