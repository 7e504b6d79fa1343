#include "support/logfile.h"

#include <filesystem>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "support/mapfile.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace {

using testutil::Exists;
using testutil::ReadFile;
using testutil::WriteFile;

// Usable from ELF constructors: constant-initialised.
constinit LogFile g_staticLog;

class LogFileTest : public testutil::TempDirTest {
 protected:
  bool OpenLog(LogFile& log, uint32_t level = 0xFFFFFF07u) {
    return log.Open("TestLog", "TestLog.ini", "TestLog.Map", level);
  }
  std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(Work(file));
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start) + "<no CR LF>");
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  std::string Ini() { return ReadFile(Work("TestLog.ini")); }
};

TEST_F(LogFileTest, LineFormatByteForByte) {
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  EXPECT_EQ(log.Slot(), 0);
  log.Write(0x104, "---------- Service Start ----------");
  log.Write(0x2002, "DIO(1) VX_DIO_InData: InData(0h): Ret(0h)");
  log.Write(0x101, "NG");
  log.Close();
  const std::string text = ReadFile(Work("TestLog_0000.log"));
  const std::regex expected(
      "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ##    ---------- Service Start ----------\r\n"
      "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\*\\*   DIO\\(1\\) VX_DIO_InData: InData\\(0h\\): Ret\\(0h\\)\r\n"
      "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d @@   NG\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(LogFileTest, TickFieldAndEveryPrefix) {
  WriteFile(Work("TestLog.ini"), "[LOG]\r\nLOGTICKCOUNT=1\r\nLOGLEVEL=FFFFFFFFh\r\n");
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  const uint32_t kinds[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
  for (uint32_t kind : kinds) log.Write(0x100 | kind, "x");
  log.Close();
  const auto lines = Lines("TestLog_0000.log");
  const char* prefixes[] = {"@@   ", "**   ", "##    ", "++     ", "--      ", "==       "};
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const std::regex re(std::string("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \\[\\d+\\] ") +
                        std::regex_replace(prefixes[i], std::regex("[*+]"), "\\$&") + "x");
    EXPECT_TRUE(std::regex_match(lines[i], re)) << lines[i];
  }
}

TEST_F(LogFileTest, LongMessageIsCutSoTheLineFitsIn256Bytes) {
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  log.Write(0x104, std::string(1000, 'm').c_str());
  log.Writef(0x104, "%s", std::string(1000, 'f').c_str());
  log.Close();
  const std::string text = ReadFile(Work("TestLog_0000.log"));
  ASSERT_EQ(text.size(), 2u * 255u);  // 253 characters + CR LF each, the NUL not written
  EXPECT_EQ(text.substr(253, 2), "\r\n");
  EXPECT_EQ(text.substr(252, 1), "m");
  EXPECT_EQ(text.substr(255 + 252, 3), "f\r\n");
}

struct FilterCase {
  const char* levelText;  // nullptr: no INI
  uint32_t defaultLevel;
  uint32_t type;
  bool written;
};

TEST_F(LogFileTest, FiltersByCategoryAndKind) {
  const FilterCase cases[] = {
      {nullptr, 0xFFFFFF07u, 0x2002, true}, {nullptr, 0xFFFFFF07u, 0x8008, false}, {nullptr, 0xFFFFFF07u, 0x104, true},
      {nullptr, 0xFFFFFF00u, 0x104, false}, {nullptr, 0x000000FFu, 0x104, false},  {nullptr, 0, 0x10004, false},
      {"FFFFFFFFh", 0, 0x8008, true},       {"FFFFFFFF", 0, 0x8008, false},        {"10004H", 0, 0x10004, true},
      {"10004H", 0, 0x10002, false},        {"10004H", 0, 0x20004, false},
  };
  for (const auto& c : cases) {
    unlink(Work("TestLog_0000.log").c_str());
    unlink(Work("TestLog.ini").c_str());
    if (c.levelText != nullptr)
      WriteFile(Work("TestLog.ini"), std::string("[LOG]\r\nLOGLEVEL=") + c.levelText + "\r\n");
    LogFile log;
    ASSERT_TRUE(OpenLog(log, c.defaultLevel));
    log.Write(c.type, "line");
    log.Writef(c.type, "%s", "line");
    log.Close();
    EXPECT_EQ(ReadFile(Work("TestLog_0000.log")).empty(), !c.written)
        << std::hex << c.defaultLevel << " " << c.type << " " << (c.levelText ? c.levelText : "");
  }
}

TEST_F(LogFileTest, RotatesAfterMaxLinesAndEmptiesTheReusedFile) {
  WriteFile(Work("TestLog.ini"), "[LOG]\r\nLOGMAXLINE=3\r\n");
  WriteFile(Work("TestLog_0001.log"), "old contents\r\n");
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  for (int i = 1; i <= 7; ++i) log.Writef(0x104, "line %d", i);
  log.Close();
  const auto file0 = Lines("TestLog_0000.log");
  const auto file1 = Lines("TestLog_0001.log");
  ASSERT_EQ(file0.size(), 1u);
  EXPECT_NE(file0[0].find("line 7"), std::string::npos);
  ASSERT_EQ(file1.size(), 3u);
  EXPECT_NE(file1[0].find("line 4"), std::string::npos);
  EXPECT_NE(file1[2].find("line 6"), std::string::npos);
  EXPECT_NE(Ini().find("FILENO_00=0\r\nLOGLINE_00=1\r\n"), std::string::npos) << Ini();
}

TEST_F(LogFileTest, MaxLineZeroPutsOneLinePerFile) {
  WriteFile(Work("TestLog.ini"), "[LOG]\r\nLOGMAXLINE=0\r\n");
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  for (int i = 1; i <= 3; ++i) log.Writef(0x104, "line %d", i);
  log.Close();
  const auto file0 = Lines("TestLog_0000.log");
  const auto file1 = Lines("TestLog_0001.log");
  ASSERT_EQ(file0.size(), 1u);
  ASSERT_EQ(file1.size(), 1u);
  EXPECT_NE(file0[0].find("line 2"), std::string::npos);
  EXPECT_NE(file1[0].find("line 3"), std::string::npos);
}

// The slot's counters in the INI name the file to continue and its lines so far; a slot has
// the files 0 and 1 only, and a count below 0 means an empty file.
struct CounterCase {
  const char* fileNo;  // FILENO_00, "" for none
  const char* lines;   // LOGLINE_00, "" for none
  const char* file0;   // texts in TestLog_0000.log afterwards
  const char* file1;   // texts in TestLog_0001.log afterwards
  const char* saved;   // counters written back at Close
};

TEST_F(LogFileTest, ContinuesTheFileAndCountNamedInTheIni) {
  // Both files hold one old line; two lines are written with LOGMAXLINE=3.
  const CounterCase cases[] = {
      {"1", "2", "fourth", "old1 third", "FILENO_00=0\r\nLOGLINE_00=1"},
      {"", "", "old0 third fourth", "old1", "FILENO_00=0\r\nLOGLINE_00=2"},
      {"1", "3", "third fourth", "old1", "FILENO_00=0\r\nLOGLINE_00=2"},
      {"5", "2", "old0 third", "fourth", "FILENO_00=1\r\nLOGLINE_00=1"},
      {"-1", "0", "old0 third fourth", "old1", "FILENO_00=0\r\nLOGLINE_00=2"},
      {"2147483647", "3", "old0", "third fourth", "FILENO_00=1\r\nLOGLINE_00=2"},
      {"2147483647", "2147483647", "old0", "third fourth", "FILENO_00=1\r\nLOGLINE_00=2"},
      {"-2147483648", "2", "old0 third", "fourth", "FILENO_00=1\r\nLOGLINE_00=1"},
      {"0", "-2147483648", "old0 third fourth", "old1", "FILENO_00=0\r\nLOGLINE_00=2"},
  };
  auto texts = [this](const char* file) {
    std::string joined;
    for (const std::string& line : Lines(file)) {
      const size_t prefix = line.find("##    ");
      joined += (joined.empty() ? "" : " ") + (prefix == std::string::npos ? line : line.substr(prefix + 6));
    }
    return joined;
  };
  for (const auto& c : cases) {
    const std::string name = std::string("FILENO_00=") + c.fileNo + " LOGLINE_00=" + c.lines;
    ASSERT_TRUE(testutil::EmptyFolder(m_work));
    std::string ini = "[LOG]\r\nLOGMAXLINE=3\r\n";
    if (*c.fileNo) ini += std::string("FILENO_00=") + c.fileNo + "\r\n";
    if (*c.lines) ini += std::string("LOGLINE_00=") + c.lines + "\r\n";
    WriteFile(Work("TestLog.ini"), ini);
    WriteFile(Work("TestLog_0000.log"), "old0\r\n");
    WriteFile(Work("TestLog_0001.log"), "old1\r\n");
    LogFile log;
    ASSERT_TRUE(OpenLog(log)) << name;
    log.Write(0x104, "third");
    log.Write(0x104, "fourth");
    log.Close();
    EXPECT_EQ(texts("TestLog_0000.log"), c.file0) << name;
    EXPECT_EQ(texts("TestLog_0001.log"), c.file1) << name;
    EXPECT_NE(Ini().find(std::string(c.saved) + "\r\n"), std::string::npos) << name << "\n" << Ini();
    // No file of another number was made.
    int logFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_work))
      logFiles += entry.path().extension() == ".log";
    EXPECT_EQ(logFiles, 2) << name;
  }
}

TEST_F(LogFileTest, WriteBeforeOpenAndAfterCloseDoesNothing) {
  LogFile log;
  log.Write(0xFFFFFFFF, "nothing");
  log.Writef(0xFFFFFFFF, "%d", 1);
  EXPECT_EQ(log.IsFirstProcess(), 0);
  EXPECT_EQ(log.ProcessCount(), 0);
  ASSERT_TRUE(OpenLog(log));
  log.Close();
  log.Write(0x104, "after");
  log.Close();
  EXPECT_EQ(ReadFile(Work("TestLog_0000.log")), "");
  g_staticLog.Write(0x104, "static, never opened");
}

TEST_F(LogFileTest, OpenFailsWhenTheLogFileCannotBeCreated) {
  LogFile log;
  EXPECT_FALSE(log.Open("no/such/dir/TestLog", "TestLog.ini", "TestLog.Map", 0xFFFFFF07u));
  EXPECT_EQ(log.ProcessCount(), 0);
  // The slot was given back.
  LogFile other;
  ASSERT_TRUE(OpenLog(other));
  EXPECT_EQ(other.Slot(), 0);
  EXPECT_EQ(other.IsFirstProcess(), 1);
}

#ifndef _WIN32
// A log file name taken by a symbolic link (planted in the folder the log is written in) is never
// written through, neither when the log opens nor when it rotates onto that name: the file the
// link points at keeps its bytes.
TEST_F(LogFileTest, ALogFileNameThatIsASymbolicLinkIsNeverWrittenThrough) {
  WriteFile(Work("victim"), "keep\n");
  std::filesystem::create_symlink(Work("victim"), Work("TestLog_0000.log"));
  LogFile refused;
  EXPECT_FALSE(OpenLog(refused));
  EXPECT_EQ(ReadFile(Work("victim")), "keep\n");

  std::filesystem::remove(Work("TestLog_0000.log"));
  std::filesystem::create_symlink(Work("victim"), Work("TestLog_0001.log"));
  WriteFile(Work("TestLog.ini"), "[LOG]\r\nLOGMAXLINE=2\r\n");
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  for (int i = 1; i <= 5; ++i) log.Writef(0x104, "line %d", i);
  log.Close();
  EXPECT_EQ(ReadFile(Work("victim")), "keep\n");
  EXPECT_TRUE(std::filesystem::is_symlink(Work("TestLog_0001.log")));
}
#endif

TEST_F(LogFileTest, SecondProcessGetsTheNextSlotAndFirstComesBack) {
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  EXPECT_EQ(log.IsFirstProcess(), 1);
  testutil::Child other({"log-claim", "TestLog", "TestLog.ini", "TestLog.Map"});
  other.Send("go\n");
  EXPECT_EQ(other.ReadLine(), "slot=1 first=0");
  EXPECT_EQ(log.ProcessCount(), 2);
  EXPECT_EQ(other.Finish(), 0);
  EXPECT_EQ(log.ProcessCount(), 1);
  EXPECT_TRUE(Exists(Work("TestLog_0100.log")));
  log.Close();
  // Everybody gone: the next opener creates the table again.
  testutil::Child next({"log-claim", "TestLog", "TestLog.ini", "TestLog.Map"});
  next.Send("go\n");
  EXPECT_EQ(next.ReadLine(), "slot=0 first=1");
  EXPECT_EQ(next.Finish(), 0);
}

TEST_F(LogFileTest, TwentyProcessesClaimingAtOnceGetDifferentSlots) {
  std::vector<std::unique_ptr<testutil::Child>> children;
  for (int i = 0; i < 20; ++i)
    children.push_back(std::make_unique<testutil::Child>(
        std::vector<std::string>{"log-claim", "TestLog", "TestLog.ini", "TestLog.Map"}));
  for (auto& c : children) c->Send("go\n");
  std::set<std::string> slots;
  int firsts = 0;
  for (auto& c : children) {
    const std::string line = c->ReadLine();
    int slot = -1, first = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "slot=%d first=%d", &slot, &first), 2) << line;
    slots.insert(std::to_string(slot));
    firsts += first;
    EXPECT_LT(slot, 20);
  }
  EXPECT_EQ(slots.size(), 20u);
  EXPECT_EQ(firsts, 1);
  for (auto& c : children) EXPECT_EQ(c->Finish(), 0);
}

// Processes killed while holding a slot: after 255 of them beside one live holder, a new
// process still gets a slot (the lowest dead holder's), continues that slot's counters from the
// INI, and the dead count for nobody's "am I the last".
TEST_F(LogFileTest, KilledHoldersSlotsGoToNewProcessesThatContinueTheirCounters) {
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  ASSERT_EQ(log.Slot(), 0);
  const std::vector<std::string> claim{"log-claim", "TestLog", "TestLog.ini", "TestLog.Map"};
  std::vector<std::unique_ptr<testutil::Child>> holders;
  for (int i = 1; i < ProcMapFile::kSlots; ++i) {
    holders.push_back(std::make_unique<testutil::Child>(claim));
    holders.back()->Send("go\n");
    ASSERT_EQ(holders.back()->ReadLine(), "slot=" + std::to_string(i) + " first=0");
  }
  EXPECT_EQ(log.ProcessCount(), ProcMapFile::kSlots);
  {
    testutil::Child tooMany(claim);  // every slot has a live holder
    tooMany.Send("go\n");
    EXPECT_EQ(tooMany.ReadLine(), "failed");
  }
  for (auto& h : holders) h->KillHard();
  for (auto& h : holders) EXPECT_EQ(h->Wait(), 128 + SIGKILL);
  EXPECT_EQ(log.ProcessCount(), 1);

  // Slot 1's counters as its owner before the killed one left them.
  WriteFile(Work("TestLog.ini"), "[LOG]\r\nLOGMAXLINE=3\r\nFILENO_01=1\r\nLOGLINE_01=1\r\n");
  WriteFile(Work("TestLog_0101.log"), "a\r\n");
  testutil::Child next(claim);
  next.Send("go\n");
  EXPECT_EQ(next.ReadLine(), "slot=1 first=0");
  EXPECT_EQ(log.ProcessCount(), 2);
  testutil::Child after(claim);
  after.Send("go\n");
  EXPECT_EQ(after.ReadLine(), "slot=2 first=0");
  EXPECT_EQ(next.Finish(), 0);
  EXPECT_EQ(after.Finish(), 0);
  const auto lines = Lines("TestLog_0101.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("claimed"), std::string::npos) << lines[1];
  EXPECT_NE(Ini().find("FILENO_01=1\r\nLOGLINE_01=2\r\n"), std::string::npos) << Ini();
  EXPECT_EQ(log.ProcessCount(), 1);
}

// A process that joins while the table's only other slot belongs to a killed process is the
// first: here the table outlives its holders because a watcher has it mapped without a slot.
TEST_F(LogFileTest, AKilledHolderDoesNotKeepTheNextProcessFromBeingFirst) {
  MapFile watcher;
  ASSERT_TRUE(watcher.Open("TestLog.Map", ProcMapFile::kTableSize));
  const std::vector<std::string> claim{"log-claim", "TestLog", "TestLog.ini", "TestLog.Map"};
  testutil::Child killed(claim);
  killed.Send("go\n");
  EXPECT_EQ(killed.ReadLine(), "slot=0 first=1");
  killed.KillHard();
  EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
  testutil::Child next(claim);
  next.Send("go\n");
  EXPECT_EQ(next.ReadLine(), "slot=0 first=1");
  testutil::Child second(claim);
  second.Send("go\n");
  EXPECT_EQ(second.ReadLine(), "slot=1 first=0");
  EXPECT_EQ(next.Finish(), 0);
  EXPECT_EQ(second.Finish(), 0);
}

// Observers (VEXA_OBSERVER=1) hold slots but count for nobody: never first themselves, they do
// not keep an application from being the first or the last, and an observer never finds itself
// the last one. A killed observer's slot goes to an application that counts as one.
TEST_F(LogFileTest, ObserversAreNeverFirstAndNeverCounted) {
  const std::vector<std::string> claim{"log-claim", "TestLog", "TestLog.ini", "TestLog.Map"};
  const testutil::ChildSetup asObserver{{}, {{"VEXA_OBSERVER", "1"}}, false};
  testutil::ChildProcess watcher(SUPPORT_TEST_HELPER, claim, asObserver);
  watcher.Send("go\n");
  EXPECT_EQ(watcher.ReadLine(), "slot=0 first=0");  // alone, and still not the first
  LogFile app;
  ASSERT_TRUE(OpenLog(app));
  EXPECT_EQ(app.IsFirstProcess(), 1);
  EXPECT_EQ(app.ProcessCount(), 1);
  testutil::Child other(claim);
  other.Send("go\n");
  EXPECT_EQ(other.ReadLine(), "slot=2 first=0");
  EXPECT_EQ(app.ProcessCount(), 2);

  testutil::SetEnv("VEXA_OBSERVER", "1");
  LogFile observer;
  const bool opened = OpenLog(observer);
  testutil::SetEnv("VEXA_OBSERVER", "");
  ASSERT_TRUE(opened);
  EXPECT_EQ(observer.IsFirstProcess(), 0);
  EXPECT_EQ(observer.ProcessCount(), 0);  // never 1: an observer never does the last one's work
  EXPECT_EQ(app.ProcessCount(), 2);
  EXPECT_EQ(other.Finish(), 0);
  EXPECT_EQ(app.ProcessCount(), 1);  // the last application, two observers beside it
  observer.Close();

  watcher.KillHard();
  EXPECT_EQ(watcher.Wait(), 128 + SIGKILL);
  testutil::Child taker(claim);
  taker.Send("go\n");
  EXPECT_EQ(taker.ReadLine(), "slot=0 first=0");  // the dead observer's slot
  EXPECT_EQ(app.ProcessCount(), 2);
  EXPECT_EQ(taker.Finish(), 0);
}

// A table an older build made (3080 bytes: owner words, no observer words) has no room for the
// marks: an observer joins without writing past its end and counts as an application there.
TEST_F(LogFileTest, InAnOlderBuildsTableAnObserverCountsAsAnApplication) {
  MapFile older;
  ASSERT_TRUE(older.Open("TestLog.Map", ProcMapFile::kObserversOffset));
  testutil::ChildProcess watcher(SUPPORT_TEST_HELPER, {"log-claim", "TestLog", "TestLog.ini", "TestLog.Map"},
                                 testutil::ChildSetup{{}, {{"VEXA_OBSERVER", "1"}}, false});
  watcher.Send("go\n");
  EXPECT_EQ(watcher.ReadLine(), "slot=0 first=0");
  LogFile app;
  ASSERT_TRUE(OpenLog(app));
  EXPECT_EQ(app.IsFirstProcess(), 0);
  EXPECT_EQ(app.ProcessCount(), 2);
  EXPECT_EQ(watcher.Finish(), 0);
  EXPECT_EQ(app.ProcessCount(), 1);
}

TEST_F(LogFileTest, ThreadsLoggingAtOnceLoseAndInterleaveNoLine) {
  WriteFile(Work("TestLog.ini"), "[LOG]\r\nLOGMAXLINE=100000\r\n");
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  constexpr int kThreads = 8, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.Writef(0x104, "thread %d line %d %s", t, i, "payload-payload-payload");
    });
  for (auto& th : threads) th.join();
  log.Close();
  const auto lines = Lines("TestLog_0000.log");
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  const std::regex re(
      "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ##    thread (\\d) line (\\d+) payload-payload-payload");
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, re)) << line;
    const int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each thread's lines whole and in order
  }
}

}  // namespace
