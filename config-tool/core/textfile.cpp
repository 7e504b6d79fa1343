/*
 * Splits and joins comma lists and parses INI-style integers. SplitText trims leading blanks and
 * drops a trailing empty item. SplitCsv keeps every character and always ends with an item.
 * ParseIniInteger range-checks while it reads digits, and ToIntDef wraps it with a fallback.
 */
#include "config-tool/core/textfile.h"

#include <cstdint>

namespace vexacfg {

static bool EndsLine(char c) { return c == '\0' || c == '\r' || c == '\n'; }

int TTextFileClass::SplitText(std::string_view text, StringList& list) {
  list.clear();
  int commas = 0;
  std::string item;
  bool hasNonBlank = false;
  for (char c : text) {
    if (EndsLine(c)) break;
    if (c == ',') {
      list.push_back(item);
      item.clear();
      hasNonBlank = false;
      ++commas;
    } else if (c == ' ') {
      if (hasNonBlank) item += c;
    } else {
      item += c;
      hasNonBlank = true;
    }
  }
  // "1,2," gives two items and returns 2; an empty text gives an empty list.
  if (!item.empty()) list.push_back(item);
  return commas;
}

std::string TTextFileClass::JoinText(const StringList& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += list[i];
  }
  return out;
}

int SplitCsv(std::string_view text, size_t length, StringList& list) {
  list.clear();
  if (length > text.size()) length = text.size();
  std::string item;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (EndsLine(c)) break;
    if (c == ',') {
      list.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  list.push_back(item);
  return static_cast<int>(list.size());
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseIniInteger(std::string_view t, int& out) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i >= t.size()) return false;
  bool hex = false;
  if (t[i] == '$') {
    hex = true;
    ++i;
  } else if (t[i] == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with no digits after it, such as "$" or "-0x", is rejected.
  if (i >= t.size()) return false;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    if (hex) {
      const int d = HexDigit(t[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) return false;
    } else {
      if (t[i] < '0' || t[i] > '9') return false;
      v = v * 10 + static_cast<uint64_t>(t[i] - '0');
      // 2147483648 passes here so that "-2147483648" parses; without a sign it is rejected below.
      if (v > 0x80000000ull) return false;
    }
  }
  if (hex) {
    // Hex spells the 32-bit pattern: $FFFFFFFF is -1.
    int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(v));
    // A negative hex value negates the bit pattern, so "-$FFFFFFFF" is 1 and "-$1" is -1.
    out = negative ? static_cast<int>(-static_cast<int64_t>(bits)) : bits;
    // Negating INT32_MIN has no int result, so "-$80000000" stays INT32_MIN.
    if (negative && bits == INT32_MIN) out = INT32_MIN;
    return true;
  }
  if (!negative && v > 0x7FFFFFFFull) return false;
  out = negative ? static_cast<int>(-static_cast<int64_t>(v)) : static_cast<int>(v);
  return true;
}

int ToIntDef(std::string_view text, int fallback) {
  int v = 0;
  return ParseIniInteger(text, v) ? v : fallback;
}

}  // namespace vexacfg
