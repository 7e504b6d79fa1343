// The Id-list parser on arbitrary text: fields stay inside the buffer and hold no separator
// or line end, and the documented cuts hold: only the first 259 characters count, and the text
// ends at its first CR or LF.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "support/idlist.h"

using fuzzutil::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int count = in.ConsumeIntegralInRange<int>(1, idlist::kMaxIds);
  const std::string text = in.ConsumeRemainingBytesAsString();

  // SplitList on a buffer of exactly the text's size (its last byte becomes the NUL).
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  std::vector<char*> fields(static_cast<size_t>(count));
  idlist::SplitList(fields.data(), count, buffer.data(), static_cast<int>(buffer.size()));
  const char* const begin = buffer.data();
  const char* const end = buffer.data() + buffer.size();
  for (char* f : fields) {
    Require(f >= begin && f < end, "a field starts inside the buffer");
    const size_t n = std::strlen(f);  // ends at the buffer's last byte at the latest
    Require(f + n < end, "a field ends inside the buffer");
    Require(std::strpbrk(f, ",\r\n") == nullptr, "a field holds no comma or line end");
    idlist::ParseIdField(f);
  }

  const std::string cText = text.c_str();
  int ids[idlist::kMaxIds];
  idlist::ParseIdList(cText.c_str(), ids);
  int cutIds[idlist::kMaxIds];
  idlist::ParseIdList(cText.substr(0, 259).c_str(), cutIds);
  Require(std::memcmp(ids, cutIds, sizeof ids) == 0, "only the first 259 characters count");
  const size_t lineEnd = cText.find_first_of("\r\n");
  if (lineEnd != std::string::npos) {
    idlist::ParseIdList(cText.substr(0, lineEnd).c_str(), cutIds);
    Require(std::memcmp(ids, cutIds, sizeof ids) == 0, "the list ends at the first line end");
  }
  return 0;
}
