// The tool's in-memory INI image loaded from arbitrary file bytes, one key written into it,
// then written to bytes and read back: the image read back is the image written (same text,
// same value of the key written), whenever the writer held every character.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "config-tool/core/memini.h"
#include "fuzz/fuzz_util.h"
#include "support/ini_syntax.h"

using fuzzutil::Require;

static bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names and values as the tool writes them: one line, trimmed, a key without '=' that does not
// start like a comment or section, a section name without ']'.
static bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  return !HasLineEnd(section) && !HasLineEnd(key) && !HasLineEnd(value) && ini::TrimBlanks(section) == section &&
         ini::TrimBlanks(key) == key && ini::TrimBlanks(value) == value && !key.empty() &&
         key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '[' &&
         section.find(']') == std::string_view::npos && section.find('\0') == std::string_view::npos &&
         key.find('\0') == std::string_view::npos;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(32);
  const std::string key = in.ConsumeRandomLengthString(32);
  const std::string value = in.ConsumeRandomLengthString(64);
  const std::string file = in.ConsumeRemainingBytesAsString();

  vexacfg::MemIniFile image;
  image.LoadFromBytes(file);
  image.SectionNames();
  image.ReadInteger(section, key, 0);
  const bool write = Writable(section, key, value);
  if (write) image.WriteString(section, key, value);

  bool lossy = false;
  const std::string bytes = image.ToBytes(&lossy);
  if (lossy) return 0;
  vexacfg::MemIniFile back;
  back.LoadFromBytes(bytes);
  const std::string before = image.ToText();
  const std::string after = back.ToText();
  if (before != after)
    std::fprintf(stderr, "written %s\nread    %s\n", fuzzutil::Hex(before).c_str(), fuzzutil::Hex(after).c_str());
  Require(before == after, "the image written reads back as the same image");
  if (write)
    Require(back.ReadString(section, key, "") == image.ReadString(section, key, ""),
            "the key written reads back with its value");
  return 0;
}
