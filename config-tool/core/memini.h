// In-memory INI image, the way the tool keeps its INI files: read once, every read and write
// works on the image, and the file is only changed when the image is written whole.
//
// Written form: each section as "[Name]", its lines in first-written order ("name=value", and
// comment lines kept from the file that was read), then one empty line; CR LF line ends; CP932
// bytes, or UTF-8 with a BOM when CP932 would not read back as the same text (textcodec.h).
// Lines before the first section are kept at the top. Names compare ASCII
// case-insensitively, the first match wins. Text inside the image is UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexacfg {

class MemIniFile {
 public:
  MemIniFile() = default;
  // Image bound to `path`; nothing is read until Load().
  explicit MemIniFile(std::string path) : m_path(std::move(path)) {}
  virtual ~MemIniFile() = default;

  const std::string& FileName() const { return m_path; }

  // Reads the bound file into a fresh image. A missing file gives an empty image and true;
  // an unreadable one, or one that is not a regular file, false with the reason in `error`.
  bool Load(std::string* error = nullptr);
  // Replaces the image with the lines of `bytes` (CP932 or UTF-8 file content).
  void LoadFromBytes(std::string_view bytes);
  // True when the last load met bytes that are neither UTF-8 nor CP932 (read as U+FFFD).
  bool LoadedLossy() const { return m_loadedLossy; }
  void Clear();

  // Value as stored (trimmed of blanks by the line syntax, quotes kept), else `def`.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Optional sign and decimal digits, or 0x/0X/$ and hex digits; anything else gives `def`.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in image order (repeated blocks repeated).
  std::vector<std::string> SectionNames() const;

  // The whole image as UTF-8 text / as the bytes written to disk (Utf8ToFileBytes: `lossy` set
  // when the image holds bytes that are not UTF-8, written as U+FFFD).
  std::string ToText() const;
  std::string ToBytes(bool* lossy = nullptr) const;
  // Replaces the bound file with the whole image (WriteFileBytes). An image holding bytes that
  // are not UTF-8 is refused rather than written changed. false with the reason in `error`.
  bool UpdateFile(std::string* error = nullptr) const;

 private:
  struct Entry {
    bool isKey = false;
    std::string name;  // key name as first written, or the raw line of a comment/other line
    std::string value;
  };
  struct Section {
    std::string name;
    bool preamble = false;  // lines before the first section header
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> keyIndex;  // folded key -> first entry
  };

  static std::string Fold(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const Entry* FindEntry(std::string_view section, std::string_view key) const;
  Section& SectionForWrite(std::string_view name);

  std::string m_path;
  std::vector<Section> m_sections;
  std::unordered_map<std::string, size_t> m_sectionIndex;  // folded name -> first block
  bool m_loadedLossy = false;
};

// Reads a whole file into `bytes`; false with a reason when it cannot be read. Only regular
// files are read, and the open never blocks: a folder, FIFO, device or socket (or a link to
// one) is refused as "not a configuration file". Files larger than `maxBytes` are refused.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string* error, size_t maxBytes = 64u << 20);
// Replaces the file with `bytes` atomically (platform::ReplaceFile): readers and other savers
// see the old or the new file whole, and a failed write leaves the old file as it was. false
// with the reason (the file, the step that failed and the system's error text) in `error`.
bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace vexacfg
