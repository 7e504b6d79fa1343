#include "support/platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "support/ini_syntax.h"
#include "support/platform/error.h"
#include "support/platform/file.h"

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

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n == -1) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens (creating when missing) the lock file beside a profile: never through a link, never
// blocking, and only when it is a regular file.
int OpenLockFile(const std::string& lockPath) {
  int fd;
  do fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0644);
  while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    SetLastError(errno == ELOOP || errno == EISDIR || errno == ENXIO ? kNotRegularFile : errno);
    return -1;
  }
  struct stat st {};
  const int error = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
  if (error != 0) {
    close(fd);
    SetLastError(error);
    return -1;
  }
  return fd;
}

// Creates a new file "<target>.<unique>" for writing with the mode a new file gets
// (0666 less the umask, as fopen gives); returns its descriptor and name, or -1.
int CreateTempFile(const std::string& target, std::string* temp) {
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp~", static_cast<int>(getpid()),
                  counter.fetch_add(1, std::memory_order_relaxed));
    *temp = target + suffix;
    int fd;
    do fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    while (fd == -1 && errno == EINTR);
    if (fd != -1) return fd;
    if (errno != EEXIST) break;
  }
  SetLastError(errno);
  return -1;
}

// The read-modify-write of one key, done under the lock: the current file (a missing one reads
// as empty), the new text written to a temporary file with the old file's permissions, then
// renamed over it. A target that exists but cannot be read - not a regular file among them -
// is left as it is and the write fails.
bool ReplaceProfile(const std::string& target, std::string_view section, std::string_view key,
                    std::string_view value) {
  std::string text;
  int mode = -1;
  {
    File current;
    if (current.Open(target.c_str(), Disposition::kReadOnly)) {
      mode = current.Permissions();
      if (mode < 0 || !current.ReadAll(text)) return false;
    } else if (LastError() != ENOENT) {
      return false;
    }
  }
  const std::string updated = SetProfileValue(text, section, key, value);
  std::string temp;
  const int fd = CreateTempFile(target, &temp);
  if (fd == -1) return false;
  bool ok = WriteAll(fd, updated) && (mode < 0 || fchmod(fd, static_cast<mode_t>(mode)) == 0);
  int error = errno;
  close(fd);
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    SetLastError(error);
  }
  return ok;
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
    SetLastError(EINVAL);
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
    SetLastError(EINVAL);
    return false;
  }
  const std::string_view s = ini::TrimBlanks(section);
  const std::string_view k = ini::TrimBlanks(key);
  const std::string_view v = value;
  if (s.empty() || k.empty() || HasLineBreak(s) || HasLineBreak(k) || HasLineBreak(v) ||
      k.find('=') != std::string_view::npos || s.find(']') != std::string_view::npos || k.front() == ';' ||
      k.front() == '[') {
    SetLastError(EINVAL);
    return false;
  }

  const std::string target = path;
  const int lockFd = OpenLockFile(target + ".lock");
  if (lockFd == -1) return false;
  int rc;
  do rc = flock(lockFd, LOCK_EX);
  while (rc == -1 && errno == EINTR);
  if (rc == -1) {
    SetLastError(errno);
    close(lockFd);
    return false;
  }
  const bool ok = ReplaceProfile(target, s, k, v);
  close(lockFd);
  return ok;
}

}  // namespace platform
