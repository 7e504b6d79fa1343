// The library log: filters each message by its type word, stamps it and appends it to this
// process's rotating file pair; a shared table of 256 process slots keeps concurrent processes
// on different files and tells how many processes use the library.
//
// Static use in a shared library: the constructor is constexpr, so a static LogFile is
// constant-initialised before any code of the library runs and its ELF constructor may open and
// write it. At process exit, C++ static destructors run BEFORE ELF destructors, so a plain static
// LogFile would already be closed when the unload handler writes its stop banner (harmless: Close
// sets the level to 0 and a later Write returns at the filter, but the banner is lost). Hold the
// library log in a StaticLogFile instead: it is never destroyed, and the unload handler closes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "support/inifile.h"
#include "support/mapfile.h"
#include "support/platform/static_mutex.h"
#include "support/stdfile.h"

// The process-slot table. The layout older builds know: int32 slots in use at offset 0, then 256
// int32 in-use flags (1028 bytes). After it, at offset 1032, one 64-bit owner word per slot: the
// holder's start time (clock ticks after boot) shifted above its pid, which Linux keeps below
// 2^22. The pair tells a live holder from a dead one even when its pid was given to a later
// process, and one compare-and-swap of the word hands a dead holder's slot to its next owner.
// A holder sets its owner word before it flags its slot and clears the flag before the owner
// word at Close, so a process killed in the middle of either never leaves a flagged slot
// without an owner. A flagged slot whose owner word is 0 (a holder of an older build, or one
// that could not read its own identity) counts as a live holder.
// A table created by an older build (1028 bytes) has no owner words: every flagged slot counts
// as live, as it did there.
//
// Roles. A holder is an application (it counts for the first/last-process rule) or an observer
// (a status tool, a watch, a read-only gateway: it never counts, so it neither starts the lines
// nor keeps them started). From offset 3080 one 64-bit observer word per slot: an observer writes
// its owner word there, and the slot is an observer's only while the two are equal and not 0. A
// slot that changes hands gets a new owner word, so a mark left by a dead observer never makes
// the next holder (of any build) an observer. In a table without room for the marks (an older
// build's) every holder counts as an application, observers too.
class ProcMapFile : public MapFile {
 public:
  enum class Role { kApplication, kObserver };

  static constexpr int32_t kSlots = 256;
  static constexpr int32_t kFlagsSize = 4 + 4 * kSlots;
  static constexpr int32_t kOwnersOffset = 1032;
  static constexpr int32_t kObserversOffset = kOwnersOffset + 8 * kSlots;
  static constexpr int32_t kTableSize = kObserversOffset + 8 * kSlots;

  ProcMapFile() = default;
  ~ProcMapFile() override { Close(); }

  // Opens (or creates) the table and claims the lowest slot that is free or whose holder no
  // longer exists (its next owner continues it), marked with `role`. False when the mapping
  // cannot be had, is smaller than the flags, or every slot has a live holder.
  bool Open(const char* name, Role role = Role::kApplication);
  // Releases the slot, then the mapping.
  void Close();
  int32_t Slot() const { return m_slot; }
  // The role this process claimed its slot with (whether or not the table could mark it).
  bool Observer() const { return m_role == Role::kObserver; }
  // Slots held by live applications, this one's included when it is one (0 while closed).
  int32_t LiveApplications() const;
  // Whether this application found no other live application holding a slot when it claimed
  // its own; never for an observer. Exact only while the claim ran under the table's gate (see
  // procgate.h); concurrent claims may all say no.
  bool JoinedFirst() const { return m_joinedFirst; }

 private:
  bool HasOwners() const { return Size() >= kObserversOffset; }
  bool HasRoles() const { return Size() >= kTableSize; }
  bool ApplicationAlive(int32_t slot) const;
  // Live applications in slots other than this one's, counted up to `enough`.
  int32_t LiveOtherApplications(int32_t enough) const;

  int32_t m_slot = -1;
  Role m_role = Role::kApplication;
  bool m_joinedFirst = false;
};

// The type word of a log line: one category bit in bits 8..31 (which part of a library wrote
// the line) | one log-kind bit in bits 0..7 (what sort of line it is). The log filters on both.
namespace logtype {

enum Category : uint32_t {
  kFrame = 0x100,           // libVexa: load and unload, board manager, board-level calls, unit construction
  kDio = 0x2000,            // digital I/O units
  kAda = 0x4000,            // analog units
  kAxis = 0x8000,           // axis units
  kEnc = 0x10000,           // encoder units
  kSio = 0x20000,           // serial units
  kAdac = 0x40000,          // multiplexed analog units
  kBoardLibrary = 0x10000,  // every line of a board library's own log
};

enum Kind : uint32_t {
  kFail = 0x01,      // failures: the lines that report NG
  kCall = 0x02,      // one line per exported call; entry lines of Open and Close
  kEnd = 0x04,       // end lines of Open and Close, banners, board load, open, start and unload,
                     // the device details of a board library's open and close
  kStep = 0x08,      // unit set-up, command start and end
  kProtocol = 0x10,  // command protocol steps
  kSerial = 0x20,    // serial unit detail
};

constexpr uint32_t operator|(Category category, Kind kind) {
  return static_cast<uint32_t>(category) | static_cast<uint32_t>(kind);
}

}  // namespace logtype

class LogFile {
 public:
  // Bytes of one line including CR LF and the terminating NUL.
  static constexpr int kLineSize = 256;

  constexpr LogFile() noexcept {}
  virtual ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Resolves baseName against the current directory, binds the INI, claims a process slot in
  // the table mapName in the process's role (ProcessRole), reads the settings and opens the slot's current file for appending: a
  // slot uses the files numbered 0 and 1, so a file number other than 1 in the INI means 0, and
  // a negative line count means 0. False on any failure (everything opened so far is closed
  // again).
  bool Open(const char* baseName, const char* iniName, const char* mapName, uint32_t defaultLevel);
  // Appends one line when the type passes the level; otherwise costs two ANDs.
  void Write(uint32_t type, const char* text) {
    if (Passes(type)) WriteLine(type, text);
  }
  // printf-style Write; nothing is formatted when the type is filtered out.
  void Writef(uint32_t type, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Saves the slot's counters to the INI, releases the slot and closes everything; a second
  // Close does nothing.
  void Close();
  // The role of the process, read by Open: an observer when the environment has
  // VEXA_OBSERVER=1 (vexactl's status and watch set it before they load libVexa), else an
  // application. See ProcMapFile for what an observer is.
  static ProcMapFile::Role ProcessRole();
  // 1 when this process is an application and no other live application held a slot of the
  // table when it joined (see ProcMapFile::JoinedFirst), 0 otherwise or while closed.
  int IsFirstProcess() const;
  // Live applications holding a slot of the table, this process included; 0 while closed and
  // in an observer, which takes no part in the count (so it never finds itself the last one and
  // never does the last process's work). A library that compares it with 1 to find out whether
  // it is the last one asks under the table's gate.
  int ProcessCount() const;

  bool Passes(uint32_t type) const {
    const uint32_t mask = type & m_level.load(std::memory_order_relaxed);
    return (mask & 0xFFFFFF00u) != 0 && (mask & 0xFFu) != 0;
  }
  uint32_t Level() const { return m_level.load(std::memory_order_relaxed); }
  int32_t Slot() const;
  const char* BasePath() const { return m_basePath; }

 private:
  void WriteLine(uint32_t type, const char* text);
  bool NextFile();
  bool OpenFile(StdFile::Disposition disposition);

  char m_basePath[260] = {};
  int32_t m_fileNo = 0;
  int32_t m_fileLines = 0;
  int32_t m_maxLine = 0;
  int32_t m_tickCount = 0;
  std::atomic<uint32_t> m_level{0};
  StdFile* m_file = nullptr;
  IniFile* m_ini = nullptr;
  ProcMapFile* m_procMap = nullptr;
  platform::StaticMutex m_lock;  // guards the file, the counters and the time stamp cache
  int64_t m_stampSecond = -1;
  char m_stamp[48] = {};
};

// A LogFile that is constant-initialised and never destroyed (see above):
//   StaticLogFile g_log;  ...  g_log->Write(logtype::kFrame | logtype::kEnd, "...");  ...  g_log->Close();
class StaticLogFile {
 public:
  constexpr StaticLogFile() : m_log() {}
  ~StaticLogFile() {}  // on purpose: the LogFile outlives every handler of the library
  StaticLogFile(const StaticLogFile&) = delete;
  StaticLogFile& operator=(const StaticLogFile&) = delete;
  LogFile* operator->() { return &m_log; }
  LogFile& operator*() { return m_log; }

 private:
  union {
    LogFile m_log;
  };
};
