#include "config-tool/core/textcodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "support/ini_syntax.h"

namespace vexacfg {

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) { more = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { more = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { more = 3; cp = c & 0x07; }
    else return false;
    if (i + static_cast<size_t>(more) >= n) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

static bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

namespace {

// One iconv conversion; on an input sequence it cannot convert it emits `replacement`, skips
// `skip` input bytes (one byte from CP932, one UTF-8 character from UTF-8) and goes on.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::string Run(std::string_view in, std::string_view replacement, bool utf8Input, bool* lossy) {
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      used = out.size() - dstLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL (truncated sequence at the end): replace and skip.
      if (lossy) *lossy = true;
      size_t skip = 1;
      if (utf8Input) {
        const unsigned char c = static_cast<unsigned char>(*src);
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (skip > srcLeft) skip = srcLeft;
      }
      src += skip;
      srcLeft -= skip;
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      out.replace(used, replacement.size(), replacement);
      used += replacement.size();
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string FileBytesToUtf8(std::string_view bytes, bool* lossy) {
  const std::string_view body = ini::SkipUtf8Bom(bytes);
  if (body.size() != bytes.size() || AllAscii(body) || IsValidUtf8(body)) return std::string(body);
  Converter c("UTF-8", "CP932");
  if (!c.ok()) {
    if (lossy) *lossy = true;
    return std::string(body);
  }
  return c.Run(body, "\xEF\xBF\xBD", false, lossy);
}

std::string Utf8ToCp932(std::string_view text, bool* lossy) {
  if (AllAscii(text)) return std::string(text);
  Converter c("CP932", "UTF-8");
  if (!c.ok()) {
    if (lossy) *lossy = true;
    return std::string(text);
  }
  return c.Run(text, "?", true, lossy);
}

}  // namespace vexacfg
