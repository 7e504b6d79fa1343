/*
 * Checks platform::GetPrivateProfileString, GetPrivateProfileInt, WritePrivateProfileString and
 * the IniFile wrapper against INI files placed in each test's work folder. Most tests write INI
 * text with WriteFile, call a profile function on it, and compare the result with a table row or
 * with the bytes read back. Concurrency is checked with two child processes started as "ini-write"
 * that wait for "go" before writing. POSIX-only tests put links, FIFOs, folders and /dev/zero at
 * the profile path and check file modes under several umasks. Calls that could block run in a
 * child with a 20 s limit, so a hang shows up as a failure code.
 */
#include "support/platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "support/inifile.h"
#include "support/platform/error.h"
#include "support/platform/file.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

#ifdef _WIN32
// <windows.h>, which the test helpers include there, renames these to its own A/W functions.
#undef GetPrivateProfileString
#undef GetPrivateProfileInt
#undef WritePrivateProfileString
#endif

namespace {

using testutil::ReadFile;
using testutil::WriteFile;

class ProfileTest : public testutil::TempDirTest {
 protected:
  // Writes text to t.ini and reads one value into a buffer of size bytes. It returns only the n
  // characters the call reports. Example: with size 4 and value "abcdef", n is 3 and "abc" is
  // returned.
  std::string Get(const std::string& text, const char* section, const char* key, const char* def = "DEF",
                  uint32_t size = 256) {
    WriteFile(Work("t.ini"), text);
    // The buffer gets one byte more than the size handed to the call, and every byte is set to
    // 0x7f. If the call left out its terminator, c_str() would run past n and the check below
    // would fail.
    std::string buf(size + 1, '\x7f');
    const uint32_t n = platform::GetPrivateProfileString(section, key, def, buf.data(), size, Work("t.ini").c_str());
    // The returned count excludes the terminator and must equal the string length up to the first
    // NUL.
    EXPECT_EQ(std::string(buf.c_str()).size(), n);
    return buf.substr(0, n);
  }
};

// One lookup: the file text, the section and key asked for, and the value expected when the
// default is "DEF".
struct ReadCase {
  const char* text;
  const char* section;
  const char* key;
  const char* expected;
};

TEST_F(ProfileTest, ReadsValuesLikeTheProfileFunctions) {
  // Section and key names are matched without regard to case or surrounding blanks, and CRLF, LF
  // and CR all end a line. Values lose outer blanks and one pair of matching quotes, but keep
  // inner spaces and a ';'. With duplicate keys, the first one wins. Only the first section of a
  // given name is searched. ';' comments out a line but '#' does not, and a line without '=' holds
  // no key. A leading UTF-8 BOM is skipped. An empty value returns "" rather than the default.
  const ReadCase cases[] = {
      {"[App]\r\nKey=Value\r\n", "app", "KEY", "Value"},
      {"[App]\nk=v\n", "App", "k", "v"},
      {"[App]\rk=v\r", "App", "k", "v"},
      {"[App]\r\n\t key \t=\t value \t\r\n", "App", "key", "value"},
      {"[App]\r\nk=a b  c\r\n", "App", "k", "a b  c"},
      {"[ x ]\r\nk=v\r\n", "x", "k", "v"},
      {"[App]\r\nk=v\r\n", "  App  ", "  k ", "v"},
      {"[App]\r\nk=  \"  v  \"\r\n", "App", "k", "  v  "},
      {"[App]\r\nk='v'\r\n", "App", "k", "v"},
      {"[App]\r\nk=\"v'\r\n", "App", "k", "\"v'"},
      {"[App]\r\nk=1\r\nk=2\r\n", "App", "k", "1"},
      {"[App]\r\na=1\r\n[Other]\r\n[App]\r\nk=2\r\n", "App", "k", "DEF"},
      {"[App]\r\njust text\r\n", "App", "just text", "DEF"},
      {"[App]\r\n;k=1\r\nk=2\r\n", "App", "k", "2"},
      {"[App]\r\n#k=1\r\n", "App", "#k", "1"},
      {"[App]\r\nk=a;b\r\n", "App", "k", "a;b"},
      {"[App] trailing\r\nk=v\r\n", "App", "k", "v"},
      {"[App\r\nk=v\r\n", "App", "k", "v"},
      {"k=v\r\n[App]\r\n", "App", "k", "DEF"},
      {"\xEF\xBB\xBF[App]\r\nk=v\r\n", "App", "k", "v"},
      {"[App]\r\nk=\r\n", "App", "k", ""},
      {"[App]\r\nk=v\r\n", "Missing", "k", "DEF"},
      {"[App]\r\nk=v\r\n", "App", "missing", "DEF"},
  };
  // Streaming the file text makes a failing row identifiable.
  for (const auto& c : cases) EXPECT_EQ(Get(c.text, c.section, c.key), c.expected) << c.text;
}

TEST_F(ProfileTest, TruncatesToTheBufferAndTrimsTheDefault) {
  // A size of 4 leaves room for three characters and the terminator.
  EXPECT_EQ(Get("[A]\r\nk=abcdef\r\n", "A", "k", "", 4), "abc");
  // Trailing spaces and tabs are trimmed from the default as well.
  EXPECT_EQ(Get("[A]\r\n", "A", "k", "dflt  \t", 256), "dflt");
  EXPECT_EQ(Get("[A]\r\n", "A", "k", nullptr, 256), "");
  char buf[4] = {'x', 'x', 'x', 'x'};
  // With a size of 0, nothing is written and 0 comes back, so buf[0] keeps its 'x'.
  EXPECT_EQ(platform::GetPrivateProfileString("A", "k", "d", buf, 0, Work("t.ini").c_str()), 0u);
  EXPECT_EQ(buf[0], 'x');
  // For a file that does not exist, the default "dflt" is cut to fit: 3 characters plus the
  // terminator.
  EXPECT_EQ(platform::GetPrivateProfileString("A", "k", "dflt", buf, 4, Work("none.ini").c_str()), 3u);
  EXPECT_STREQ(buf, "dfl");
}

struct IntCase {
  const char* value;
  int32_t expected;
};

// Parsing reads leading digits and stops at the first other character. It accepts 0x, 0o and 0b
// prefixes, but not an uppercase 0X, and a leading zero still means decimal. A sign also applies
// to hex, and quotes are stripped first. Results wrap to 32 bits: 4294967297 = 2^32 + 1 gives 1,
// and 2147483648 gives INT32_MIN.
TEST_F(ProfileTest, ParsesIntegers) {
  const IntCase cases[] = {
      {"102abc", 102},   {"0x1A", 26},
      {"+1", 1},         {"-1", -1},
      {"abc", 0},        {"0o17", 15},
      {"0b101", 5},      {"010", 10},
      {"4294967297", 1}, {"0X1A", 0},
      {"\" 7 \"", 7},    {"-0x10", -16},
      {"0x", 0},         {"2147483648", INT32_MIN},
  };
  for (const auto& c : cases) {
    WriteFile(Work("i.ini"), std::string("[A]\r\nk=") + c.value + "\r\n");
    EXPECT_EQ(platform::GetPrivateProfileInt("A", "k", 99, Work("i.ini").c_str()), c.expected) << c.value;
  }
  WriteFile(Work("i.ini"), "[A]\r\nempty=\r\n");
  // An empty value gives the default 99, while a non-numeric value like "abc" gives 0.
  EXPECT_EQ(platform::GetPrivateProfileInt("A", "empty", 99, Work("i.ini").c_str()), 99);
  EXPECT_EQ(platform::GetPrivateProfileInt("A", "missing", 99, Work("i.ini").c_str()), 99);
  EXPECT_EQ(platform::GetPrivateProfileInt("A", "k", 99, Work("no.ini").c_str()), 99);
}

struct WriteCase {
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

// A missing file or section is created with CRLF endings. A missing final line break is added
// before an appended section. A new key goes after the section's last key line, ahead of any blank
// lines or comments that follow it, or straight after the header when the section has no keys. A
// key that already exists is rewritten in place: its spelling and line ending are kept, its old
// trailing comment is dropped, and the value is stored exactly as given. Only the first matching
// section changes, and the BOM and high-bit bytes pass through untouched.
TEST_F(ProfileTest, WritesChangeOnlyWhatTheyMust) {
  const WriteCase cases[] = {
      {nullptr, "App", "key", "value", "[App]\r\nkey=value\r\n"},
      {"", "App", "k", "v", "[App]\r\nk=v\r\n"},
      {"[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"[A]\r\nx=1\r\n\r\n; c\r\n[B]\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n\r\n; c\r\n[B]\r\n"},
      {"[A]\r\n; only comment\r\n", "A", "y", "2", "[A]\r\ny=2\r\n; only comment\r\n"},
      {"[A]", "A", "y", "2", "[A]\r\ny=2\r\n"},
      {"[A]\nx=1", "A", "y", "2", "[A]\nx=1\r\ny=2\r\n"},
      {"[a]\r\n  KEY = old ; c\r\nz=9\r\n", "A", "key", " new ", "[a]\r\nKEY= new \r\nz=9\r\n"},
      {"[A]\nk=1\n", "A", "k", "22", "[A]\nk=22\n"},
      {"top=1\r\n[A]\r\n[A]\r\nk=1\r\n", "A", "k", "2", "top=1\r\n[A]\r\nk=2\r\n[A]\r\nk=1\r\n"},
      {"\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "2", "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
      // CP932 text goes through as bytes, trail bytes equal to a backslash or ']' included.
      {"[A]\r\n; \x83\x52\x83\x81\x83\x93\x83\x67\r\n", "A", "Title", "\x95\x5C\x8E\xA6",
       "[A]\r\nTitle=\x95\x5C\x8E\xA6\r\n; \x83\x52\x83\x81\x83\x93\x83\x67\r\n"},
      {"[A]\r\nTitle=\x95\x5C\r\n", "a", "title", "\x83\x5D", "[A]\r\nTitle=\x83\x5D\r\n"},
  };
  for (const auto& c : cases) {
    const std::string path = Work("w.ini");
    // Removing the file first means nullptr rows really start with no file, whatever the previous
    // row left.
    unlink(path.c_str());
    if (c.before != nullptr) WriteFile(path, c.before);
    EXPECT_TRUE(platform::WritePrivateProfileString(c.section, c.key, c.value, path.c_str()));
    EXPECT_EQ(ReadFile(path), c.after) << (c.before ? c.before : "(none)");
  }
}

TEST_F(ProfileTest, RefusesWritesThatWouldBreakTheFile) {
  const std::string path = Work("bad.ini");
  // CR or LF in a name or value, ']' in a section, '=' in a key, an empty section and a null key
  // are each refused before anything is written.
  EXPECT_FALSE(platform::WritePrivateProfileString("A", "k\r\nx", "v", path.c_str()));
  EXPECT_FALSE(platform::WritePrivateProfileString("A", "k", "v\ninjected=1", path.c_str()));
  EXPECT_FALSE(platform::WritePrivateProfileString("A]", "k", "v", path.c_str()));
  EXPECT_FALSE(platform::WritePrivateProfileString("A", "k=1", "v", path.c_str()));
  EXPECT_FALSE(platform::WritePrivateProfileString("", "k", "v", path.c_str()));
  EXPECT_FALSE(platform::WritePrivateProfileString("A", nullptr, "v", path.c_str()));
  // None of the refused writes created the file.
  EXPECT_FALSE(testutil::Exists(path));
  // A write whose parent folder is missing fails rather than creating folders.
  EXPECT_FALSE(platform::WritePrivateProfileString("A", "k", "v", Work("no/such/dir.ini").c_str()));
}

// Two helper processes write keys a0..a59 and b0..b59 (= their number) into one profile at
// once, one through pathA and one through pathB; all of them must be in it afterwards.
void ExpectNoKeyLost(const std::string& pathA, const std::string& pathB) {
  testutil::Child a({"ini-write", pathA, "S", "a", "60"});
  testutil::Child b({"ini-write", pathB, "S", "b", "60"});
  // Waiting for both "ready" lines before sending "go" makes the two writers overlap in time.
  ASSERT_EQ(a.ReadLine(), "ready");
  ASSERT_EQ(b.ReadLine(), "ready");
  a.Send("go\n");
  b.Send("go\n");
  EXPECT_EQ(a.Finish(), 0);
  EXPECT_EQ(b.Finish(), 0);
  // All 120 keys are read through pathA, each expected to equal its number. A key dropped by an
  // interleaved rewrite would read as -1.
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(platform::GetPrivateProfileInt("S", ("a" + std::to_string(i)).c_str(), -1, pathA.c_str()), i);
    EXPECT_EQ(platform::GetPrivateProfileInt("S", ("b" + std::to_string(i)).c_str(), -1, pathA.c_str()), i);
  }
}

TEST_F(ProfileTest, ConcurrentWritersInTwoProcessesLoseNoKey) {
  ExpectNoKeyLost(Work("shared.ini"), Work("shared.ini"));
}

#ifndef _WIN32
// Symbolic links to folders, FIFOs and /dev/zero: cases of the POSIX file system.
// One INI reached through a linked folder by a relative path and through its real folder by an
// absolute one: the writers still take one lock (no key is lost), and that lock lives in the
// runtime folder, not beside the INI.
TEST_F(ProfileTest, WritersThroughTwoPathsToOneFileShareTheLockKeptInTheRuntimeFolder) {
  ASSERT_EQ(mkdir(Work("real").c_str(), 0700), 0);
  // The link target is relative, so it resolves from the link's own folder, Work.
  ASSERT_EQ(symlink("real", Work("alias").c_str()), 0);
  ExpectNoKeyLost(Work("real/shared.ini"), "alias/shared.ini");
  // After the writes, neither folder may hold any name besides these three, so no lock or
  // temporary file was left beside the INI.
  for (const std::string& folder : {m_work, Work("real")})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "real" || name == "alias" || name == "shared.ini") << folder << ": " << name;
    }
}

// The lock folder inside the runtime folder is never taken through a link: a write fails and
// creates nothing where the link points.
TEST_F(ProfileTest, WriteRefusesALinkedLockFolder) {
  // The runtime folder is created here so that its "lock" entry can be planted as a link to
  // Work("elsewhere").
  ASSERT_EQ(mkdir(m_runtime.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Work("elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(symlink(Work("elsewhere").c_str(), (m_runtime + "/lock").c_str()), 0);
  EXPECT_FALSE(platform::WritePrivateProfileString("A", "k", "v", Work("t.ini").c_str()));
  EXPECT_FALSE(testutil::Exists(Work("t.ini")));
  EXPECT_TRUE(std::filesystem::is_empty(Work("elsewhere")));
}

#endif  // _WIN32

TEST_F(ProfileTest, SurvivesHostileFiles) {
  const std::string path = Work("junk.ini");
  // The fixed seed gives the same 20 junk files on every run.
  std::mt19937 gen(1234);
  for (int round = 0; round < 20; ++round) {
    std::string junk(4096, '\0');
    for (auto& c : junk) c = static_cast<char>(gen());
    WriteFile(path, junk);
    char buf[64];
    // The results of these two reads are ignored; they only have to return.
    platform::GetPrivateProfileString("A", "k", "d", buf, sizeof buf, path.c_str());
    platform::GetPrivateProfileInt("A", "k", 1, path.c_str());
    // A write over junk must succeed, and afterwards k reads back as the single character "v".
    ASSERT_TRUE(platform::WritePrivateProfileString("A", "k", "v", path.c_str()));
    EXPECT_EQ(platform::GetPrivateProfileString("A", "k", "d", buf, sizeof buf, path.c_str()), 1u);
  }
  // A 100 kB line and 300-character names.
  const std::string longLine(100000, 'x');
  const std::string longName(300, 'n');
  WriteFile(path, "[A]\r\nk=" + longLine + "\r\n");
  char small[16];
  // A 16-byte buffer holds 15 characters of the 100 000-character value.
  EXPECT_EQ(platform::GetPrivateProfileString("A", "k", "", small, sizeof small, path.c_str()), 15u);
  // A 300-character section and key are written together with the 100 000-character value.
  ASSERT_TRUE(platform::WritePrivateProfileString(longName.c_str(), longName.c_str(), longLine.c_str(), path.c_str()));
  std::string big(200000, '\0');
  EXPECT_EQ(platform::GetPrivateProfileString(longName.c_str(), longName.c_str(), "", big.data(), 200000, path.c_str()),
            100000u);
  // The existing [A] k value is still complete after the long section was added.
  EXPECT_EQ(platform::GetPrivateProfileString("A", "k", "", big.data(), 200000, path.c_str()), 100000u);
}

#ifndef _WIN32
// FIFOs, links to devices, forked children and permission bits: cases of the POSIX file system.
// Names that are not regular files: a FIFO, a link to one, a folder, a link to /dev/zero.
class HostileProfileTest : public ProfileTest {
 protected:
  // Places four names in the work folder that are not regular files, plus one link to a FIFO.
  void SetUp() override {
    ProfileTest::SetUp();
    ASSERT_EQ(mkfifo(Work("fifo.ini").c_str(), 0600), 0);
    ASSERT_EQ(symlink(Work("fifo.ini").c_str(), Work("fifolink.ini").c_str()), 0);
    ASSERT_EQ(mkdir(Work("dir.ini").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/zero", Work("zero.ini").c_str()), 0);
  }
  static constexpr const char* kNames[] = {"fifo.ini", "fifolink.ini", "dir.ini", "zero.ini"};
};

using testutil::ExitCodeWithin20s;

TEST_F(HostileProfileTest, ReadsGiveTheDefaultsAtOnce) {
  for (const char* name : kNames) {
    const std::string path = Work(name);
    // Opening a FIFO that has no writer can block, so the calls run in a child process. A code of
    // -1 means the child did not finish within 20 s.
    const int code = ExitCodeWithin20s([&] {
      char buf[16] = "x";
      const uint32_t n = platform::GetPrivateProfileString("A", "k", "dflt", buf, sizeof buf, path.c_str());
      IniFile ini;
      ini.SetFile(path.c_str());
      // IniFile's GetInt and GetHex must also return their defaults here. ReadWholeFile must fail
      // with kNotRegularFile.
      const bool defaults = n == 4 && std::string(buf) == "dflt" &&
                            platform::GetPrivateProfileInt("A", "k", 42, path.c_str()) == 42 &&
                            ini.GetInt("A", "k", 7) == 7 && ini.GetHex("A", "k", 9) == 9u;
      std::string text;
      const bool refused =
          !platform::ReadWholeFile(path.c_str(), text) && platform::LastErrno() == platform::kNotRegularFile;
      return defaults && refused ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << name << (code == -1 ? ": blocked" : "");
  }
}

TEST_F(HostileProfileTest, WritesAreRefusedAndLeaveTheNameAlone) {
  for (const char* name : kNames) {
    const std::string path = Work(name);
    struct stat before {};
    // lstat does not follow links, so the before and after results compare the name itself. The
    // same mode and inode mean the name was not replaced.
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    const int code = ExitCodeWithin20s([&] {
      const bool written = platform::WritePrivateProfileString("A", "k", "v", path.c_str());
      return !written && platform::LastErrno() == platform::kNotRegularFile ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << name << (code == -1 ? ": blocked" : "");
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << name;
    EXPECT_EQ(after.st_ino, before.st_ino) << name;
  }
  // Nothing is left behind: no temporary file, no lock file.
  for (const auto& entry : std::filesystem::directory_iterator(m_work)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(file.ends_with(".ini")) << file;
  }
}

TEST_F(ProfileTest, NewFilesGetTheUmaskModeAndExistingFilesKeepTheirs) {
  struct ModeCase {
    mode_t umask;
    mode_t expected;
  };
  // A new file's mode is 0666 with the umask bits cleared. Example: 027 gives 0640.
  const ModeCase cases[] = {{022, 0644}, {077, 0600}, {027, 0640}, {002, 0664}};
  const std::string path = Work("m.ini");
  for (const auto& c : cases) {
    unlink(path.c_str());
    // The previous umask is restored right after the write, so later code sees the original one.
    const mode_t old = umask(c.umask);
    const bool written = platform::WritePrivateProfileString("A", "k", "v", path.c_str());
    umask(old);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << c.umask;
  }
  // After chmod to 0604, a rewrite must keep 0604 instead of applying the umask again.
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  ASSERT_TRUE(platform::WritePrivateProfileString("A", "k", "w", path.c_str()));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

#endif  // _WIN32

struct HexCase {
  const char* value;  // nullptr: key missing
  uint32_t def;
  uint32_t expected;
};

// GetHex accepts only hex digits followed by 'h' or 'H'. A value without the suffix, with bad
// digits, or with the suffix alone gives the default. FFFFFFFFh still fits in 32 bits.
TEST_F(ProfileTest, IniFileHexNeedsTheHSuffix) {
  const HexCase cases[] = {
      {"1fH", 7, 31},
      {"1Fh", 7, 31},
      {"1f", 7, 7},
      {"", 7, 7},
      {nullptr, 0xFFFFFF07u, 0xFFFFFF07u},
      {"FFFFFFFFh", 7, 0xFFFFFFFFu},
      {"FFFFFFFF", 7, 7},
      {"xyzH", 7, 7},
      {"H", 7, 7},
  };
  IniFile ini;
  // A relative name is stored as a path in the current folder, here Work("hex.ini").
  ini.SetFile("hex.ini");
  EXPECT_EQ(std::string(ini.Path()), Work("hex.ini"));
  for (const auto& c : cases) {
    WriteFile(Work("hex.ini"), c.value ? std::string("[LOG]\r\nLOGLEVEL=") + c.value + "\r\n" : "[LOG]\r\n");
    EXPECT_EQ(ini.GetHex("LOG", "LOGLEVEL", c.def), c.expected) << (c.value ? c.value : "(missing)");
  }
  // PutHex writes lowercase digits plus 'H': 255 becomes "ffH".
  ASSERT_TRUE(ini.PutHex("LOG", "H", 255));
  EXPECT_EQ(ini.GetHex("LOG", "H", 0), 255u);
  char buf[16];
  ini.GetString("LOG", "H", "", buf, sizeof buf);
  EXPECT_STREQ(buf, "ffH");
  ASSERT_TRUE(ini.PutInt("LOG", "I", -5));
  EXPECT_EQ(ini.GetInt("LOG", "I", 0), -5);
}

TEST_F(ProfileTest, UnboundIniFileGivesDefaultsAndRefusesWrites) {
  IniFile ini;
  // An IniFile with no file set returns defaults and refuses writes.
  EXPECT_EQ(ini.GetInt("A", "k", 3), 3);
  EXPECT_FALSE(ini.PutInt("A", "k", 3));
  // A 400-character name does not fit the path buffer, so Path() stays empty and writes are still
  // refused.
  ini.SetFile(std::string(400, 'a').c_str());  // too long for the path buffer
  EXPECT_STREQ(ini.Path(), "");
  EXPECT_FALSE(ini.PutString("A", "k", "v"));
}

}  // namespace
