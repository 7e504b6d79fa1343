// The link-ID list of a unit section ("Id=3, 4,5"): how every reader of Vexa.ini splits and
// parses it, so the unit-access library and the link simulator see the same IDs.
#pragma once

#include "support/wire/line_window.h"

namespace idlist {

// A list holds at most as many IDs as a line has.
inline constexpr int kMaxIds = wire::kMaxLinkId;

// Splits text (cut at its first NUL, CR or LF) at commas into exactly `count` fields, each
// starting after leading spaces and tabs. The buffer is modified in place; fields point into it.
// Fields past the end of the text point at the buffer's last byte, which is NUL.
void SplitList(char** fields, int count, char* buffer, int size);

// A field as a decimal integer; an empty field, or one that does not start with a number, gives
// -1 and so ends the ID list. Values beyond int are clamped.
int ParseIdField(const char* field);

// Splits a whole Id value of up to 259 characters (longer text is cut, as a 260-byte read does)
// into kMaxIds parsed fields.
void ParseIdList(const char* text, int (&ids)[kMaxIds]);

}  // namespace idlist
