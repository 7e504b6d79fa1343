// The configuration tool's text codec. Reading any bytes gives well-formed UTF-8, and what the
// tool writes reads back as the same text: text -> Utf8ToFileBytes (the writer) -> FileBytesToUtf8
// (the reader) is the identity for every text the writer holds without loss. The input is
// taken as text when it is UTF-8, and as file bytes read by the tool otherwise.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "config-tool/core/textcodec.h"
#include "fuzz/fuzz_util.h"

using fuzzutil::Require;

static void RoundTrip(const std::string& text) {
  bool lossy = false;
  const std::string bytes = vexacfg::Utf8ToFileBytes(text, &lossy);
  if (lossy) return;  // text that is not UTF-8 is written as U+FFFD: refused by the save
  const std::string back = vexacfg::FileBytesToUtf8(bytes);
  if (back != text)
    std::fprintf(stderr, "text   %s\nbytes  %s\nread   %s\n", fuzzutil::Hex(text).c_str(), fuzzutil::Hex(bytes).c_str(),
                 fuzzutil::Hex(back).c_str());
  Require(back == text, "text written by the tool reads back unchanged");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  bool lossy = false;
  const std::string decoded = vexacfg::FileBytesToUtf8(input, &lossy);
  Require(vexacfg::IsValidUtf8(decoded), "file bytes read as well-formed UTF-8");
  if (vexacfg::IsValidUtf8(input)) RoundTrip(std::string(input));
  RoundTrip(decoded);
  return 0;
}
