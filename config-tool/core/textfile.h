// Comma lists, the tool's one text micro-format: ID lists ("1,3,5"), channel choices
// ("1,2,3,4") and the `Id` values read back from Vexa.ini.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexacfg {

using StringList = std::vector<std::string>;

class TTextFileClass {
 public:
  // Splits at ',' until the end, a NUL, CR or LF. Spaces before an item are dropped, spaces
  // inside and after it kept; an empty item between commas is kept, one after a final comma
  // is not. `list` is cleared first. Returns the number of commas seen.
  static int SplitText(std::string_view text, StringList& list);
  // Items joined with ","; empty list -> "".
  static std::string JoinText(const StringList& list);
};

// Splits at most `length` characters (stopping early at NUL, CR or LF) at ','; every other
// character is kept; the last item is always appended, so "" gives one empty item.
// `list` is cleared first. Returns the number of items.
int SplitCsv(std::string_view text, size_t length, StringList& list);
inline int SplitCsv(std::string_view text, StringList& list) { return SplitCsv(text, text.size(), list); }

// Integer value of a text the way the tool's INI image reads integers: optional sign and
// decimal digits, or "0x"/"0X"/"$" and hex digits, nothing else; false when it is not one.
bool ParseIniInteger(std::string_view text, int& out);
// Value as a number, `fallback` when it is not one.
int ToIntDef(std::string_view text, int fallback);

}  // namespace vexacfg
