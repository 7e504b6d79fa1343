/*
 * Parses the values of unit settings and builds the model of a configured unit. ParseSettingNumber
 * trims blanks, picks base 16 for a "0x" prefix or an "h" suffix, and accepts only a whole number
 * within the bounds. ParseSettingSwitch matches fixed words in any letter case. MakeUnitModel
 * checks each link ID against 1..kMaxLinkId before it picks the per-kind factory, which may still
 * refuse the IDs.
 */
#include "sim/unit_model.h"

#include <strings.h>
#include <cerrno>
#include <cstdlib>

#include "support/wire/unit_kinds.h"

namespace sim {

bool ParseSettingNumber(const std::string& text, long long min, long long max, long long* out) {
  std::string t = text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
  size_t start = t.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  t.erase(0, start);
  int base = 10;
  // The size checks keep a bare "0x" or "h" from being stripped to nothing. For example, "0x1A"
  // becomes "1A" in base 16, which is 26, and "1A2Bh" becomes "1A2B", which is 6699.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.erase(0, 2);
  } else if (t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
    base = 16;
    t.pop_back();
  }
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, base);
  // errno catches values too large for long long, and *end rejects trailing text such as "12abc".
  // Because strtoll takes a leading sign, "-5" passes when min allows it.
  if (errno != 0 || end == t.c_str() || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

bool ParseSettingSwitch(const std::string& text, bool* out) {
  static const char* const kOn[] = {"1", "on", "yes", "true"};
  static const char* const kOff[] = {"0", "off", "no", "false"};
  for (const char* w : kOn)
    if (strcasecmp(text.c_str(), w) == 0) return *out = true, true;
  for (const char* w : kOff)
    if (strcasecmp(text.c_str(), w) == 0) return *out = false, true;
  return false;
}

std::unique_ptr<UnitModel> MakeUnitModel(const UnitWiring& wiring, std::string* error) {
  if (wiring.ids.empty()) {
    *error = "no link ID";
    return nullptr;
  }
  // An empty list was refused above, so every unit reaching the factories has at least one checked
  // ID.
  for (int id : wiring.ids) {
    if (id < 1 || id > wire::kMaxLinkId) {
      *error = "link ID " + std::to_string(id) + " outside 1..63";
      return nullptr;
    }
  }
  switch (wiring.kind) {
    case wire::kUnitDio:
      return MakeDioModel(wiring, error);
    case wire::kUnitAda:
      return MakeAdaModel(wiring, error);
    case wire::kUnitAxsa:
      return MakeAxsaModel(wiring, error);
    case wire::kUnitEnc:
      return MakeEncModel(wiring, error);
    case wire::kUnitSio:
      return MakeSioModel(wiring, error);
    case wire::kUnitAdac:
      return MakeAdacModel(wiring, error);
    default:
      *error = "unit kind " + std::to_string(wiring.kind) + " is not emulated";
      return nullptr;
  }
}

}  // namespace sim
