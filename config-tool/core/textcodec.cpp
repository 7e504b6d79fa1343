#include "config-tool/core/textcodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "support/ini_syntax.h"

namespace vexacfg {

// Length of the well-formed UTF-8 sequence starting at s[i], 0 when there is none.
static size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const size_t n = s.size();
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t more = 0;
  uint32_t cp = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3;
    cp = c & 0x07;
  } else
    return 0;
  if (i + more >= n) return 0;
  for (size_t k = 1; k <= more; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return more + 1;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t len = Utf8SequenceLength(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
static constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The text with every byte that starts no well-formed UTF-8 sequence replaced by U+FFFD.
static std::string ReplaceInvalidUtf8(std::string_view s, bool* lossy) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t len = Utf8SequenceLength(s, i);
    if (len == 0) {
      if (lossy) *lossy = true;
      out += kReplacement;
      ++i;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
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
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  std::string Run(std::string_view in, std::string_view replacement, bool utf8Input, bool* lossy) {
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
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
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t m_cd;
};

}  // namespace

std::string FileBytesToUtf8(std::string_view bytes, bool* lossy) {
  const std::string_view body = ini::SkipUtf8Bom(bytes);
  if (body.size() != bytes.size()) return ReplaceInvalidUtf8(body, lossy);
  if (AllAscii(body) || IsValidUtf8(body)) return std::string(body);
  Converter c("UTF-8", "CP932");
  if (!c.ok()) return ReplaceInvalidUtf8(body, lossy);
  return c.Run(body, kReplacement, false, lossy);
}

std::string Utf8ToFileBytes(std::string_view text, bool* lossy) {
  if (AllAscii(text)) return std::string(text);
  const std::string valid = IsValidUtf8(text) ? std::string(text) : ReplaceInvalidUtf8(text, lossy);
  Converter c("CP932", "UTF-8");
  if (c.ok()) {
    bool unencodable = false;
    std::string cp932 = c.Run(valid, "?", true, &unencodable);
    // Checked against the reader itself, so the choice is exact whatever the tables hold
    // (CP932 bytes that happen to be valid UTF-8, characters mapped one way only).
    if (!unencodable && FileBytesToUtf8(cp932) == valid) return cp932;
  }
  std::string out;
  out.reserve(kUtf8Bom.size() + valid.size());
  out += kUtf8Bom;
  out += valid;
  return out;
}

}  // namespace vexacfg
