/*
 * Maps unit kind names to kind numbers and splits unit section names into a name and a bounded
 * decimal unit number.
 */
#include "support/wire/unit_kinds.h"

#include "support/wire/ascii.h"

namespace wire {

int UnitKindOfName(std::string_view name) {
  for (int kind = 1; kind <= kUnitKindCount; ++kind)
    if (EqualIgnoringCase(name, UnitKindName(kind))) return kind;
  return 0;
}

bool SplitUnitSectionName(std::string_view section, std::string_view* name, int* number) {
  // The last '_' splits, so "A_B_3" gives name "A_B"; a '_' at position 0 would leave the name
  // empty.
  const size_t bar = section.rfind('_');
  if (bar == std::string_view::npos || bar == 0) return false;
  const std::string_view digits = section.substr(bar + 1);
  // At most as many digits as the highest unit number has: no overflow below.
  constexpr size_t kMaxDigits = 4;
  static_assert(kMaxUnitNumber >= 1000 && kMaxUnitNumber < 10000);
  if (digits.empty() || digits.size() > kMaxDigits || digits[0] == '0') return false;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  // Four digits reach 9999, so 1025..9999 are stopped here.
  if (n > kMaxUnitNumber) return false;
  *name = section.substr(0, bar);
  *number = n;
  return true;
}

}  // namespace wire
