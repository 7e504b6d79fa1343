/*
 * Copies an Id value into a 260-byte buffer, splits it in place at commas into kMaxIds fields, and
 * parses each field as a decimal integer clamped to int.
 */
#include "support/idlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace idlist {

void SplitList(char** fields, int count, char* buffer, int size) {
  if (size <= 0) return;
  // The forced NUL bounds strcspn and is where fields past the end of the text point.
  buffer[size - 1] = '\0';
  const size_t cut = std::strcspn(buffer, "\r\n");
  // Zeroing from the first CR or LF onward hides anything after a line break.
  std::memset(buffer + cut, 0, static_cast<size_t>(size) - cut);
  char* p = buffer;
  char* const last = buffer + size - 1;  // always NUL: fields past the text start here
  for (int i = 0; i < count; ++i) {
    while (*p == ' ' || *p == '\t') ++p;
    fields[i] = p;
    while (*p != ',' && *p != '\0') ++p;
    if (*p == ',') {
      *p = '\0';
      ++p;
    } else {
      // Once the text runs out, p stays on the NUL last byte, so every later field is empty and
      // parses as -1.
      p = last;
    }
  }
}

int ParseIdField(const char* field) {
  char* end = nullptr;
  const long long value = std::strtoll(field, &end, 10);
  // No digits were read, including for an empty field.
  if (end == field) return -1;
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483647LL - 1) return -2147483647 - 1;
  return static_cast<int>(value);
}

void ParseIdList(const char* text, int (&ids)[kMaxIds]) {
  char buffer[260];
  std::snprintf(buffer, sizeof buffer, "%s", text != nullptr ? text : "");
  char* fields[kMaxIds];
  SplitList(fields, kMaxIds, buffer, sizeof buffer);
  for (int i = 0; i < kMaxIds; ++i) ids[i] = ParseIdField(fields[i]);
}

}  // namespace idlist
