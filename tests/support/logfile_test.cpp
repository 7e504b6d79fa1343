#include "support/logfile.h"

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "test_util.h"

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
      {nullptr, 0xFFFFFF07u, 0x2002, true},     {nullptr, 0xFFFFFF07u, 0x8008, false},
      {nullptr, 0xFFFFFF07u, 0x104, true},      {nullptr, 0xFFFFFF00u, 0x104, false},
      {nullptr, 0x000000FFu, 0x104, false},     {nullptr, 0, 0x10004, false},
      {"FFFFFFFFh", 0, 0x8008, true},           {"FFFFFFFF", 0, 0x8008, false},
      {"10004H", 0, 0x10004, true},             {"10004H", 0, 0x10002, false},
      {"10004H", 0, 0x20004, false},
  };
  for (const auto& c : cases) {
    unlink(Work("TestLog_0000.log").c_str());
    unlink(Work("TestLog.ini").c_str());
    if (c.levelText != nullptr) WriteFile(Work("TestLog.ini"), std::string("[LOG]\r\nLOGLEVEL=") + c.levelText + "\r\n");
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

TEST_F(LogFileTest, ContinuesTheFileAndCountNamedInTheIni) {
  WriteFile(Work("TestLog.ini"), "[LOG]\r\nLOGMAXLINE=3\r\nFILENO_00=5\r\nLOGLINE_00=2\r\n");
  WriteFile(Work("TestLog_0005.log"), "a\r\nb\r\n");
  LogFile log;
  ASSERT_TRUE(OpenLog(log));
  log.Write(0x104, "third");   // appended to file 5
  log.Write(0x104, "fourth");  // switches to file 0
  log.Close();
  const auto file5 = Lines("TestLog_0005.log");
  ASSERT_EQ(file5.size(), 3u);
  EXPECT_EQ(file5[0], "a");
  EXPECT_EQ(Lines("TestLog_0000.log").size(), 1u);
  EXPECT_NE(Ini().find("FILENO_00=0\r\nLOGLINE_00=1\r\n"), std::string::npos) << Ini();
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
  const std::regex re("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ##    thread (\\d) line (\\d+) payload-payload-payload");
  for (const auto& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, re)) << line;
    const int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each thread's lines whole and in order
  }
}

}  // namespace
