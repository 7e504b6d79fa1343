/*
 * Holds an INI file as vectors of sections and entries: the bytes are decoded to UTF-8 text, split
 * into lines and indexed by case-folded names, so every read and write touches only the image, and
 * ToText rebuilds the whole file from it. Each section keeps its lines in vector order and maps
 * each folded key to the index of its first entry. m_sectionIndex maps a folded section name to
 * the first block that has it, so a repeated header adds a block that lookups never reach but
 * ToText still writes. Call Load or LoadFromBytes first, then UpdateFile, which sends the whole
 * image through WriteFileBytes.
 */
#include "config-tool/core/memini.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "config-tool/core/textcodec.h"
#include "config-tool/core/textfile.h"
#include "support/ini_syntax.h"
#include "support/platform/error.h"
#include "support/platform/file.h"

namespace vexacfg {

namespace fs = std::filesystem;

// Only ASCII A..Z are lowered after trimming, so " Board_1 " and "board_1" give the same key,
// while other bytes, UTF-8 sequences included, must match exactly.
std::string MemIniFile::Fold(std::string_view name) {
  std::string out(ini::TrimBlanks(name));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void MemIniFile::Clear() {
  m_sections.clear();
  m_sectionIndex.clear();
  m_loadedLossy = false;
}

bool MemIniFile::Load(std::string* error) {
  Clear();
  std::error_code ec;
  // exists() with an error code returns false both for a missing path and for one whose status
  // cannot be read, so both end here with an empty image and true.
  if (!fs::exists(m_path, ec)) return true;
  std::string bytes;
  if (!ReadFileBytes(m_path, bytes, error)) return false;
  LoadFromBytes(bytes);
  return true;
}

void MemIniFile::LoadFromBytes(std::string_view bytes) {
  Clear();
  const std::string text = FileBytesToUtf8(bytes, &m_loadedLossy);
  // Index, not pointer: the vector grows while lines are read.
  size_t current = SIZE_MAX;
  ini::ForEachLine(text, [&](std::string_view raw) {
    const ini::Line line = ini::ClassifyLine(raw);
    if (line.kind == ini::LineKind::Blank) return;
    if (line.kind == ini::LineKind::Section) {
      m_sections.push_back(Section{});
      current = m_sections.size() - 1;
      m_sections[current].name = std::string(line.name);
      // emplace keeps an existing mapping, so a second "[Board_1]" block stays in m_sections but
      // all lookups and writes go to the first one.
      m_sectionIndex.emplace(Fold(line.name), current);
      return;
    }
    // Lines before any header go into one unnamed preamble block that is never indexed, so
    // SectionNames skips it and ToText writes it with no header.
    if (current == SIZE_MAX) {
      m_sections.push_back(Section{});
      current = m_sections.size() - 1;
      m_sections[current].preamble = true;
    }
    Section& sec = m_sections[current];
    Entry e;
    if (line.kind == ini::LineKind::Key) {
      e.isKey = true;
      e.name = std::string(line.name);
      e.value = std::string(line.value);
      // The index is taken before push_back, so it equals the new entry's position; for a repeated
      // key emplace keeps the first, and later copies are written back but never read.
      sec.keyIndex.emplace(Fold(line.name), sec.entries.size());
    } else {
      // isKey stays false, so ToText writes this line back as it was, without '='.
      e.name = std::string(raw);  // comment or other text, kept as it was
    }
    sec.entries.push_back(std::move(e));
  });
}

const MemIniFile::Section* MemIniFile::FindSection(std::string_view name) const {
  const auto it = m_sectionIndex.find(Fold(name));
  // The pointer points into m_sections and stays valid only until a write appends a section.
  return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

const MemIniFile::Entry* MemIniFile::FindEntry(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  const auto it = s->keyIndex.find(Fold(key));
  return it == s->keyIndex.end() ? nullptr : &s->entries[it->second];
}

MemIniFile::Section& MemIniFile::SectionForWrite(std::string_view name) {
  std::string folded = Fold(name);
  const auto it = m_sectionIndex.find(folded);
  if (it != m_sectionIndex.end()) return m_sections[it->second];
  m_sections.push_back(Section{});
  m_sections.back().name = std::string(ini::TrimBlanks(name));
  m_sectionIndex.emplace(std::move(folded), m_sections.size() - 1);
  return m_sections.back();
}

std::string MemIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Entry* e = FindEntry(section, key);
  return e ? e->value : std::string(def);
}

int MemIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const Entry* e = FindEntry(section, key);
  return e ? ToIntDef(e->value, def) : def;
}

void MemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section& s = SectionForWrite(section);
  std::string folded = Fold(key);
  const auto it = s.keyIndex.find(folded);
  if (it != s.keyIndex.end()) {
    // An existing key keeps its place and its first-written spelling; only the value changes.
    s.entries[it->second].value = std::string(value);
    return;
  }
  Entry e;
  e.isKey = true;
  e.name = std::string(ini::TrimBlanks(key));
  e.value = std::string(value);
  s.keyIndex.emplace(std::move(folded), s.entries.size());
  s.entries.push_back(std::move(e));
}

void MemIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

bool MemIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool MemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindEntry(section, key) != nullptr;
}

std::vector<std::string> MemIniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& s : m_sections)
    if (!s.preamble) names.push_back(s.name);
  return names;
}

std::string MemIniFile::ToText() const {
  std::string out;
  size_t estimate = 0;
  for (const auto& s : m_sections) {
    // Six covers "[", "]", two CR LF pairs; three covers "=" and CR LF. For [VEXA] with Board=2:
    // 4+6+5+1+3 = 19, which is exactly the bytes written.
    estimate += s.name.size() + 6;
    for (const auto& e : s.entries) estimate += e.name.size() + e.value.size() + 3;
  }
  out.reserve(estimate);
  for (const auto& s : m_sections) {
    if (!s.preamble) {
      out += '[';
      out += s.name;
      out += "]\r\n";
    }
    for (const auto& e : s.entries) {
      out += e.name;
      if (e.isKey) {
        out += '=';
        out += e.value;
      }
      out += "\r\n";
    }
    // One empty line follows each named section, never the preamble.
    if (!s.preamble) out += "\r\n";
  }
  return out;
}

std::string MemIniFile::ToBytes(bool* lossy) const { return Utf8ToFileBytes(ToText(), lossy); }

static void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

bool MemIniFile::UpdateFile(std::string* error) const {
  bool lossy = false;
  const std::string bytes = ToBytes(&lossy);
  // The check runs before any write, so a refused image leaves the file untouched.
  if (lossy) {
    SetError(error, m_path + ": not written: the text holds bytes that are not UTF-8");
    return false;
  }
  return WriteFileBytes(m_path, bytes, error);
}

// What a path that is not a regular file is, for the message.
static std::string NotRegularKind(const std::string& path) {
  std::error_code ec;
  switch (fs::status(path, ec).type()) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error, size_t maxBytes) {
  bytes.clear();
  platform::File in;
  if (!in.Open(path.c_str(), platform::Disposition::kReadOnly)) {
    const int e = platform::LastErrno();
    // The open fails for anything but a regular file; fs::status then names its kind, and a status
    // that cannot be read gives "not a regular file".
    if (e == platform::kNotRegularFile)
      SetError(error, path + ": not a configuration file (" + NotRegularKind(path) + ")");
    else if (e == ENOENT)
      SetError(error, path + ": no such file");
    else
      SetError(error, path + ": cannot open (" + std::string(std::strerror(e)) + ")");
    return false;
  }
  char buf[65536];
  for (;;) {
    const int64_t n = in.Read(buf, sizeof buf);
    if (n < 0) {
      SetError(error, path + ": read error (" + std::string(std::strerror(platform::LastErrno())) + ")");
      // Cleared on every failure, so a caller never sees part of a file.
      bytes.clear();
      return false;
    }
    bytes.append(buf, static_cast<size_t>(n));
    // The limit is checked after each 64 KiB chunk. A file of exactly maxBytes passes: after the
    // last full chunk the size equals the limit, and the next read returns 0.
    if (bytes.size() > maxBytes) {
      SetError(error, path + ": larger than " + std::to_string(maxBytes) + " bytes");
      bytes.clear();
      return false;
    }
    // A short read, 0 included, is taken as the end of the file.
    if (static_cast<size_t>(n) < sizeof buf) return true;
  }
}

bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string* error) {
  return platform::ReplaceFile(path, bytes, error);
}

}  // namespace vexacfg
