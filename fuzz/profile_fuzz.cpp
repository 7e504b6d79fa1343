// The private-profile text functions on arbitrary text: lookups and integer parsing never
// fail, and a key set with arguments WritePrivateProfileString accepts reads back as the value
// written (trimmed, one pair of outer quotes removed), while every other key keeps its value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "support/ini_syntax.h"
#include "support/platform/profile.h"

using fuzzutil::Require;

static bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The arguments WritePrivateProfileString takes (it refuses the others before writing).
static bool Writable(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view s = ini::TrimBlanks(section);
  const std::string_view k = ini::TrimBlanks(key);
  return !s.empty() && !k.empty() && !HasLineEnd(s) && !HasLineEnd(k) && !HasLineEnd(value) &&
         k.find('=') == std::string_view::npos && s.find(']') == std::string_view::npos && k.front() != ';' &&
         k.front() != '[';
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(32);
  const std::string key = in.ConsumeRandomLengthString(32);
  const std::string value = in.ConsumeRandomLengthString(64);
  const std::string otherKey = in.ConsumeRandomLengthString(32);
  const std::string text = in.ConsumeRemainingBytesAsString();

  std::string_view found;
  if (platform::FindProfileValue(text, section, key, &found)) platform::ParseProfileInt(found);
  platform::ParseProfileInt(value);

  std::string_view otherBefore;
  const bool hadOther = platform::FindProfileValue(text, section, otherKey, &otherBefore);
  const std::string otherValue(otherBefore);

  if (!Writable(section, key, value)) return 0;
  const std::string updated = platform::SetProfileValue(text, section, key, value);
  std::string_view readBack;
  Require(platform::FindProfileValue(updated, section, key, &readBack), "a key just set is found");
  Require(readBack == ini::Unquote(ini::TrimBlanks(value)), "a key just set reads back as written");

  // Another key of the same section keeps its value unless it is the same name.
  if (hadOther && !ini::SameName(ini::TrimBlanks(otherKey), ini::TrimBlanks(key))) {
    std::string_view otherAfter;
    Require(platform::FindProfileValue(updated, section, otherKey, &otherAfter) && otherAfter == otherValue,
            "setting a key leaves the other keys of its section as they were");
  }
  // Setting it again to the same value changes nothing.
  Require(platform::SetProfileValue(updated, section, key, value) == updated, "setting a key twice is stable");
  return 0;
}
