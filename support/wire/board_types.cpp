/*
 * Finds board-type rows by name in kBoardTypes, comparing ASCII letters regardless of case.
 */
#include "support/wire/board_types.h"

#include <string_view>

#include "support/wire/ascii.h"
#include "support/wire/library_name.h"

namespace wire {

bool ParseBoardType(const char* name, BoardType* type) {
  if (!name || !type) return false;
  for (const BoardTypeRow& row : kBoardTypes) {
    if (EqualIgnoringCase(row.name, name)) {
      *type = row.type;
      return true;
    }
  }
  return false;
}

const BoardTypeRow* BoardTypeOfKind(const char* kind) {
  if (!kind) return nullptr;
  // The ".dll" suffix is removed before matching, so "vx20mst.DLL" finds the same row as
  // "VX20Mst".
  const std::string_view bare = StripDllSuffix(kind);
  for (const BoardTypeRow& row : kBoardTypes)
    if (EqualIgnoringCase(row.name, bare)) return &row;
  return nullptr;
}

}  // namespace wire
