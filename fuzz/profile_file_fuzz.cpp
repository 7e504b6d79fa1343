// GetPrivateProfileString/Int on a file holding the input: they give what the in-memory
// lookup finds in the same bytes (the string cut to the buffer, the integer as parsed, the
// default for a missing or empty value).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "support/ini_syntax.h"
#include "support/platform/profile.h"

using fuzzutil::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // C strings, as the callers of the profile API pass them.
  const std::string section = in.ConsumeRandomLengthString(32).c_str();
  const std::string key = in.ConsumeRandomLengthString(32).c_str();
  const uint32_t bufSize = in.ConsumeIntegralInRange<uint32_t>(1, 300);
  const int32_t def = in.ConsumeIntegral<int32_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  static const std::string path = fuzzutil::ScratchFolder() + "/profile.ini";
  fuzzutil::WriteFile(path, text);

  std::string_view value;
  const bool found = platform::FindProfileValue(text, section, key, &value);

  std::string buf(bufSize, '\x7f');
  const uint32_t n =
      platform::GetPrivateProfileString(section.c_str(), key.c_str(), "dflt ", buf.data(), bufSize, path.c_str());
  Require(n < bufSize && buf[n] == '\0', "the string is NUL-terminated inside the buffer");
  const std::string_view expected = found ? value : std::string_view("dflt");
  const size_t cut = expected.size() < bufSize - 1 ? expected.size() : bufSize - 1;
  Require(n == cut && std::memcmp(buf.data(), expected.data(), cut) == 0,
          "GetPrivateProfileString gives the value the text holds, cut to the buffer");

  const int32_t number = platform::GetPrivateProfileInt(section.c_str(), key.c_str(), def, path.c_str());
  const int32_t expectedNumber = (!found || ini::TrimBlanks(value).empty()) ? def : platform::ParseProfileInt(value);
  Require(number == expectedNumber, "GetPrivateProfileInt gives the value the text holds");
  return 0;
}
