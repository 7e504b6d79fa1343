// The private-profile engine, the same on every system: the text rules and the locked
// read-modify-write over the platform's files, lock files and folder identities.
#include "support/platform/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "support/ini_syntax.h"
#include "support/platform/error.h"
#include "support/platform/file.h"
#include "support/platform/folder_identity.h"
#include "support/platform/lock_file.h"
#include "support/platform/runtime_dir.h"

namespace platform {

namespace {

// One line of a file with its place: [start, end) is the text, [end, next) its line end.
struct Span {
  size_t start;
  size_t end;
  size_t next;
};

// Like ini::ForEachLine, with byte offsets (the first line starts after a UTF-8 BOM).
template <class F>
void ForEachSpan(std::string_view text, F&& f) {
  size_t start = text.size() - ini::SkipUtf8Bom(text).size();
  const size_t n = text.size();
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
    size_t next = end;
    if (next < n) next += (text[next] == '\r' && next + 1 < n && text[next + 1] == '\n') ? 2 : 1;
    if (!f(Span{start, end, next})) return;
    start = next;
  }
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// What ends a folder's part of a path: '/', and on Windows '\\' too.
#ifdef _WIN32
constexpr char kFolderSeparators[] = "/\\";
#else
constexpr char kFolderSeparators[] = "/";
#endif

// Longest profile file name that its lock's name shows as it is.
constexpr size_t kMaxShownName = 200;

// The read-modify-write of one key, done under the lock: the current file (a missing one reads
// as empty), then the new text through ReplaceFile, which keeps the old file's permissions. A
// target that exists but cannot be read - not a regular file among them - is left as it is and
// the write fails.
bool ReplaceProfile(const std::string& target, std::string_view section, std::string_view key, std::string_view value) {
  std::string text;
  if (!ReadWholeFile(target.c_str(), text) && LastErrno() != ENOENT) return false;
  return ReplaceFile(target, SetProfileValue(text, section, key, value));
}

// The lock of the profile at `target`, in the runtime folder's lock folder. It is named for the
// folder entry that a write replaces: the identity of the profile's folder (a missing folder
// fails; on Linux its device and inode) and the file name, so every path to that entry - relative or absolute, through
// a linked folder - meets the same lock, whether or not the profile exists yet.
bool ProfileLockPath(const std::string& target, std::string* out) {
  const std::string name = target.substr(target.find_last_of(kFolderSeparators) + 1);
  FolderIdentity folder;
  if (!IdentifyFolder(FolderOf(target), &folder)) return false;
  std::string dir;
  if (!LockDir(dir)) return false;
  // A name too long to stand in a file name beside the numbers goes by its FNV-1a hash.
  std::string shown = name;
  if (shown.size() > kMaxShownName) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : name) hash = (hash ^ c) * 0x100000001b3ull;
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    shown = hex;
  }
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "/ini.%llx.%llx.", static_cast<unsigned long long>(folder.volume),
                static_cast<unsigned long long>(folder.index));
  *out = dir + numbers + shown;
  return true;
}

}  // namespace

bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string_view* value) {
  section = ini::TrimBlanks(section);
  key = ini::TrimBlanks(key);
  enum { kBefore, kInside, kAfter } where = kBefore;
  bool found = false;
  ForEachSpan(text, [&](const Span& span) {
    const ini::Line line = ini::ClassifyLine(text.substr(span.start, span.end - span.start));
    if (line.kind == ini::LineKind::Section) {
      if (where == kInside) {
        where = kAfter;  // only the first block of a repeated section counts
        return false;
      }
      if (ini::SameName(line.name, section)) where = kInside;
      return true;
    }
    if (where == kInside && line.kind == ini::LineKind::Key && ini::SameName(line.name, key)) {
      *value = ini::Unquote(line.value);
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

int32_t ParseProfileInt(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && ini::IsBlank(v[i])) ++i;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) {
    negative = v[i] == '-';
    ++i;
  }
  uint32_t base = 10;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'o' || v[i + 1] == 'b')) {
    base = v[i + 1] == 'x' ? 16 : v[i + 1] == 'o' ? 8 : 2;
    i += 2;
  }
  uint32_t result = 0;
  for (; i < v.size(); ++i) {
    const char c = v[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<uint32_t>(c - 'A' + 10);
    else
      break;
    if (digit >= base) break;
    result = result * base + digit;  // wraps modulo 2^32
  }
  if (negative) result = 0u - result;
  return static_cast<int32_t>(result);
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* buf, uint32_t size,
                                 const char* path) {
  if (buf == nullptr || size == 0) return 0;
  buf[0] = '\0';
  if (section == nullptr || key == nullptr) {
    SetLastErrno(EINVAL);
    return 0;
  }
  std::string text;
  std::string_view value;
  bool found = false;
  if (path != nullptr && ReadWholeFile(path, text)) found = FindProfileValue(text, section, key, &value);
  if (!found) {
    value = def != nullptr ? std::string_view(def) : std::string_view();
    while (!value.empty() && ini::IsBlank(value.back())) value.remove_suffix(1);
  }
  const size_t n = value.size() < size - 1 ? value.size() : size - 1;
  if (n > 0) std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return static_cast<uint32_t>(n);
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t def, const char* path) {
  if (section == nullptr || key == nullptr || path == nullptr) return def;
  std::string text;
  if (!ReadWholeFile(path, text)) return def;
  std::string_view value;
  if (!FindProfileValue(text, section, key, &value)) return def;
  if (ini::TrimBlanks(value).empty()) return def;
  return ParseProfileInt(value);
}

std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value) {
  section = ini::TrimBlanks(section);
  key = ini::TrimBlanks(key);
  bool inside = false;
  bool sectionFound = false;
  Span header{0, 0, 0};
  Span lastKey{0, 0, 0};
  bool haveKey = false;
  Span match{0, 0, 0};
  std::string_view matchName;
  bool matched = false;
  ForEachSpan(text, [&](const Span& span) {
    const ini::Line line = ini::ClassifyLine(text.substr(span.start, span.end - span.start));
    if (line.kind == ini::LineKind::Section) {
      if (inside) return false;
      if (ini::SameName(line.name, section)) {
        inside = sectionFound = true;
        header = span;
      }
      return true;
    }
    if (inside && line.kind == ini::LineKind::Key) {
      if (ini::SameName(line.name, key)) {
        match = span;
        matchName = line.name;
        matched = true;
        return false;
      }
      lastKey = span;
      haveKey = true;
    }
    return true;
  });

  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  if (matched) {
    // Replace the line's text, keeping its key spelling and its line end.
    out.append(text.substr(0, match.start));
    out.append(matchName);
    out += '=';
    out.append(value);
    out.append(text.substr(match.end));
    return out;
  }
  if (sectionFound) {
    const Span& after = haveKey ? lastKey : header;
    out.append(text.substr(0, after.next));
    if (after.next == after.end) out += "\r\n";  // the line had no line end (end of file)
    out.append(key);
    out += '=';
    out.append(value);
    out += "\r\n";
    out.append(text.substr(after.next));
    return out;
  }
  out.append(text);
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out += '[';
  out.append(section);
  out += "]\r\n";
  out.append(key);
  out += '=';
  out.append(value);
  out += "\r\n";
  return out;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path) {
  if (section == nullptr || key == nullptr || value == nullptr || path == nullptr || path[0] == '\0') {
    SetLastErrno(EINVAL);
    return false;
  }
  const std::string_view s = ini::TrimBlanks(section);
  const std::string_view k = ini::TrimBlanks(key);
  const std::string_view v = value;
  if (s.empty() || k.empty() || HasLineBreak(s) || HasLineBreak(k) || HasLineBreak(v) ||
      k.find('=') != std::string_view::npos || s.find(']') != std::string_view::npos || k.front() == ';' ||
      k.front() == '[') {
    SetLastErrno(EINVAL);
    return false;
  }

  const std::string target = path;
  std::string lockPath;
  LockFile lock;
  return ProfileLockPath(target, &lockPath) && lock.Acquire(lockPath.c_str()) && ReplaceProfile(target, s, k, v);
}

}  // namespace platform
