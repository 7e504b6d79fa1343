// The unit kinds of the link: each kind's number (UnitConfig.kind, the registry's row) and its
// name (section names of Vexa.ini, unit names, log lines), and the unit section names formed
// from them.
#pragma once

#include <string_view>

namespace wire {

enum UnitKind : int {
  kUnitDio = 1,
  kUnitAda = 2,
  kUnitAxsa = 3,
  kUnitEnc = 4,
  kUnitSio = 5,
  kUnitAdac = 6,
};
inline constexpr int kUnitKindCount = 6;  // kinds 1..kUnitKindCount

// Unit numbers of a kind are 1..kMaxUnitNumber.
inline constexpr int kMaxUnitNumber = 1024;

// Name of a unit kind 1..6 ("DIO"), null otherwise.
constexpr const char* UnitKindName(int kind) {
  constexpr const char* kNames[] = {"DIO", "ADA", "AXSA", "ENC", "SIO", "ADAC"};
  return kind >= 1 && kind <= kUnitKindCount ? kNames[kind - 1] : nullptr;
}

// The kind whose name this is (ASCII letters in any case); 0 when none.
int UnitKindOfName(std::string_view name);

// Splits a unit section name "<name>_<n>" as the readers form it ("%s_%d" of a name and a unit
// number): n is plain decimal without sign or leading zero and lies in 1..kMaxUnitNumber; the
// name is what precedes the last '_' and is not empty. False for anything else ("DIO_01",
// "DIO_0", "DIO_1025", "DIO_", "_1").
bool SplitUnitSectionName(std::string_view section, std::string_view* name, int* number);

}  // namespace wire
