#include "support/logfile.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "support/platform/clock.h"
#include "support/platform/environment.h"
#include "support/platform/path.h"
#include "support/platform/process.h"

namespace {

std::atomic_ref<int32_t> Cell(void* view, int32_t index) {
  return std::atomic_ref<int32_t>(static_cast<int32_t*>(view)[index]);
}

std::atomic_ref<uint64_t> Owner(void* view, int32_t slot) {
  return std::atomic_ref<uint64_t>(
      *reinterpret_cast<uint64_t*>(static_cast<char*>(view) + ProcMapFile::kOwnersOffset + 8 * slot));
}

constexpr int kPidBits = 22;
constexpr uint64_t kPidMask = (uint64_t{1} << kPidBits) - 1;

// The owner word of a process; 0 (unknown holder) when its identity cannot be read or packed.
uint64_t OwnerWord(const platform::ProcessIdentity& id) {
  if (id.pid <= 0 || static_cast<uint64_t>(id.pid) > kPidMask || id.startTime > (~uint64_t{0} >> kPidBits)) return 0;
  return id.startTime << kPidBits | static_cast<uint64_t>(id.pid);
}

std::atomic_ref<uint64_t> ObserverMark(void* view, int32_t slot) {
  return std::atomic_ref<uint64_t>(
      *reinterpret_cast<uint64_t*>(static_cast<char*>(view) + ProcMapFile::kObserversOffset + 8 * slot));
}

bool OwnerAlive(uint64_t owner) {
  return owner == 0 || platform::IsProcessAlive(static_cast<int32_t>(owner & kPidMask), owner >> kPidBits);
}

const char* Prefix(uint32_t type) {
  const uint32_t kind = type & 0xFFu;
  if (kind & 0x01) return "@@   ";
  if (kind & 0x02) return "**   ";
  if (kind & 0x04) return "##    ";
  if (kind & 0x08) return "++     ";
  if (kind & 0x10) return "--      ";
  if (kind & 0x20) return "==       ";
  return "";  // kinds 0x40 and 0x80 are used by no caller: no prefix
}

}  // namespace

bool ProcMapFile::Open(const char* name, Role role) {
  if (!MapFile::Open(name, kTableSize)) return false;
  if (Size() < kFlagsSize) {  // someone else's smaller object of that name
    MapFile::Close();
    return false;
  }
  void* view = View();
  const bool owners = HasOwners();
  platform::ProcessIdentity self;
  const uint64_t mine = owners && platform::SelfIdentity(&self) ? OwnerWord(self) : 0;
  // With owner words, a holder is known by its owner word from the moment it claims the slot.
  // It sets that word before the flag and, at Close, clears the flag before it: a process killed
  // at any point of a join or a leave leaves its slot free or flagged under its own (dead, so
  // not counted) identity, never flagged without an owner, which would count as live for good.
  // An observer's mark; 0 (an application's) when the table has no room for it.
  const uint64_t mark = role == Role::kObserver && HasRoles() ? mine : 0;
  m_role = role;
  for (int32_t i = 0; i < kSlots; ++i) {
    if (mine == 0) {  // no owner word to claim with: the flag alone, as older builds do
      int32_t free = 0;
      if (Cell(view, 1 + i).compare_exchange_strong(free, 1)) {
        Cell(view, 0).fetch_add(1);
        m_slot = i;
      }
    } else {
      // A free slot, or a dead holder's (flagged or not): the owner word changes hands first,
      // and only one of several claimers can swap it; then the slot is flagged.
      uint64_t seen = Owner(view, i).load();
      const bool claimable = seen == 0 ? Cell(view, 1 + i).load() == 0 : !OwnerAlive(seen);
      if (claimable && Owner(view, i).compare_exchange_strong(seen, mine)) {
        if (Cell(view, 1 + i).exchange(1) == 0) Cell(view, 0).fetch_add(1);
        m_slot = i;
      }
    }
    if (m_slot >= 0) {
      // The mark follows the owner word: until it is written the slot counts as an
      // application's, which never lets an application miss a live one.
      if (HasRoles()) ObserverMark(view, i).store(mark);
      m_joinedFirst = role == Role::kApplication && LiveOtherApplications(1) == 0;
      return true;
    }
  }
  MapFile::Close();
  return false;
}

void ProcMapFile::Close() {
  if (m_slot >= 0 && View() != nullptr) {
    // The flag first, then the mark and the owner word (see Open).
    Cell(View(), 0).fetch_sub(1);
    Cell(View(), 1 + m_slot).store(0);
    if (HasRoles()) ObserverMark(View(), m_slot).store(0);
    if (HasOwners()) Owner(View(), m_slot).store(0);
  }
  m_slot = -1;
  m_role = Role::kApplication;
  m_joinedFirst = false;
  MapFile::Close();
}

bool ProcMapFile::ApplicationAlive(int32_t slot) const {
  if (Cell(View(), 1 + slot).load() == 0) return false;
  if (!HasOwners()) return true;
  const uint64_t owner = Owner(View(), slot).load();
  if (HasRoles() && owner != 0 && ObserverMark(View(), slot).load() == owner) return false;
  return OwnerAlive(owner);
}

int32_t ProcMapFile::LiveOtherApplications(int32_t enough) const {
  int32_t n = 0;
  for (int32_t i = 0; i < kSlots && n < enough; ++i)
    if (i != m_slot && ApplicationAlive(i)) ++n;
  return n;
}

int32_t ProcMapFile::LiveApplications() const {
  if (View() == nullptr || m_slot < 0) return 0;
  return (Observer() ? 0 : 1) + LiveOtherApplications(kSlots);
}

bool LogFile::OpenFile(StdFile::Disposition disposition) {
  char name[sizeof m_basePath + 32];
  const int n = std::snprintf(name, sizeof name, "%s_%02d%02d.log", m_basePath, m_procMap->Slot(), m_fileNo);
  if (n < 0 || static_cast<size_t>(n) >= sizeof name) return false;
  return m_file->Open(name, disposition);
}

bool LogFile::Open(const char* baseName, const char* iniName, const char* mapName, uint32_t defaultLevel) {
  if (baseName == nullptr || iniName == nullptr || mapName == nullptr) return false;
  std::lock_guard<platform::StaticMutex> guard(m_lock);
  if (m_procMap != nullptr) return false;
  if (!platform::GetFullPathName(baseName, m_basePath, sizeof m_basePath)) {
    if (std::strlen(baseName) >= sizeof m_basePath) return false;
    std::strcpy(m_basePath, baseName);
  }
  m_file = new (std::nothrow) StdFile;
  m_ini = new (std::nothrow) IniFile;
  m_procMap = new (std::nothrow) ProcMapFile;
  bool ok = m_file != nullptr && m_ini != nullptr && m_procMap != nullptr;
  if (ok) {
    m_ini->SetFile(iniName);
    ok = m_procMap->Open(mapName, ProcessRole());
  }
  if (ok) {
    char key[32];
    const int32_t slot = m_procMap->Slot();
    m_level.store(m_ini->GetHex("LOG", "LOGLEVEL", defaultLevel), std::memory_order_relaxed);
    m_maxLine = m_ini->GetInt("LOG", "LOGMAXLINE", 4000);
    m_tickCount = m_ini->GetInt("LOG", "LOGTICKCOUNT", 0);
    std::snprintf(key, sizeof key, "FILENO_%02d", slot);
    m_fileNo = m_ini->GetInt("LOG", key, 0) == 1 ? 1 : 0;
    std::snprintf(key, sizeof key, "LOGLINE_%02d", slot);
    m_fileLines = m_ini->GetInt("LOG", key, 0);
    if (m_fileLines < 0) m_fileLines = 0;
    ok = OpenFile(StdFile::kOpenAlways);
  }
  if (!ok) {
    m_level.store(0, std::memory_order_relaxed);
    delete m_procMap;
    delete m_ini;
    delete m_file;
    m_procMap = nullptr;
    m_ini = nullptr;
    m_file = nullptr;
    m_fileNo = m_fileLines = 0;
  }
  return ok;
}

bool LogFile::NextFile() {
  if (m_file == nullptr) return false;
  m_file->Close();
  m_fileLines = 0;
  m_fileNo = m_fileNo == 0 ? 1 : 0;
  return OpenFile(StdFile::kCreateAlways);
}

void LogFile::WriteLine(uint32_t type, const char* text) {
  if (text == nullptr) text = "";
  char line[kLineSize];
  std::lock_guard<platform::StaticMutex> guard(m_lock);
  if (m_file == nullptr) return;
  const int64_t second = platform::WallSeconds();
  if (second != m_stampSecond) {
    const platform::LocalTime t = platform::LocalTimeOf(second);
    std::snprintf(m_stamp, sizeof m_stamp, "%02d/%02d/%02d %02d:%02d:%02d ", t.month % 100, t.day % 100, t.year % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    m_stampSecond = second;
  }
  // Room for the text: everything but CR LF and the NUL.
  constexpr size_t kRoom = kLineSize - 3;
  size_t n = std::strlen(m_stamp);
  std::memcpy(line, m_stamp, n);
  if (m_tickCount != 0) {
    const int k = std::snprintf(line + n, kRoom - n, "[%u] ", platform::TimeGetTime());
    if (k > 0) n += static_cast<size_t>(k);
  }
  const char* prefix = Prefix(type);
  const size_t p = std::strlen(prefix);
  std::memcpy(line + n, prefix, p);
  n += p;
  const size_t t = strnlen(text, kRoom - n);
  std::memcpy(line + n, text, t);
  n += t;
  line[n++] = '\r';
  line[n++] = '\n';
  line[n] = '\0';

  if (m_fileLines >= m_maxLine && !NextFile()) return;
  m_file->Write(line, static_cast<int32_t>(n));
  ++m_fileLines;
}

void LogFile::Writef(uint32_t type, const char* format, ...) {
  if (!Passes(type) || format == nullptr) return;
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  WriteLine(type, text);
}

void LogFile::Close() {
  m_level.store(0, std::memory_order_relaxed);
  std::lock_guard<platform::StaticMutex> guard(m_lock);
  if (m_procMap != nullptr) {
    const int32_t slot = m_procMap->Slot();
    if (slot >= 0 && m_ini != nullptr) {
      char key[32];
      std::snprintf(key, sizeof key, "FILENO_%02d", slot);
      m_ini->PutInt("LOG", key, m_fileNo);
      std::snprintf(key, sizeof key, "LOGLINE_%02d", slot);
      m_ini->PutInt("LOG", key, m_fileLines);
    }
    delete m_procMap;
    m_procMap = nullptr;
  }
  if (m_ini != nullptr) {
    m_ini->Close();
    delete m_ini;
    m_ini = nullptr;
  }
  if (m_file != nullptr) {
    m_file->Close();
    delete m_file;
    m_file = nullptr;
  }
}

ProcMapFile::Role LogFile::ProcessRole() {
  const char* value = platform::EnvironmentValue("VEXA_OBSERVER");
  return value != nullptr && std::strcmp(value, "1") == 0 ? ProcMapFile::Role::kObserver
                                                          : ProcMapFile::Role::kApplication;
}

int LogFile::IsFirstProcess() const {
  const ProcMapFile* map = m_procMap;
  return map != nullptr && map->JoinedFirst() ? 1 : 0;
}

int LogFile::ProcessCount() const {
  const ProcMapFile* map = m_procMap;
  return map != nullptr && !map->Observer() ? map->LiveApplications() : 0;
}

int32_t LogFile::Slot() const {
  const ProcMapFile* map = m_procMap;
  return map != nullptr ? map->Slot() : -1;
}
