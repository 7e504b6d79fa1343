/*
 * Reads the board count and every Board_n section from INI text into a BoardPart, looking each
 * value up with the profile functions. ReadBoardPartFile reads the whole file into a string and
 * passes it to ReadBoardPart. A file that cannot be read becomes empty text, so every value takes
 * its default and no boards are listed.
 */
#include "support/board_part.h"

#include "support/platform/file.h"
#include "support/platform/profile.h"
#include "support/wire/library_name.h"

namespace vexaini {
namespace {

// A missing key, or one whose value is empty, gives def. Anything else goes through
// ParseProfileInt.
int IntValue(std::string_view text, const std::string& section, const std::string& key, int def) {
  std::string_view v;
  if (!platform::FindProfileValue(text, section, key, &v) || v.empty()) return def;
  return platform::ParseProfileInt(v);
}

}  // namespace

BoardPart ReadBoardPart(std::string_view text) {
  BoardPart part;
  part.boardCount = IntValue(text, "VEXA", "Board", 0);
  // A count outside 1..kMaxBoards keeps boardCount as read but returns no boards.
  if (part.boardCount < 1 || part.boardCount > kMaxBoards) return part;
  for (int n = 1; n <= part.boardCount; ++n) {
    BoardSection b;
    const std::string section = "Board_" + std::to_string(n);
    b.number = n;
    std::string_view kind;
    if (platform::FindProfileValue(text, section, "Kind", &kind)) b.kind = kind;
    // The last earlier board of the same library decides, one above its number; kinds A, B, A give
    // 0, 0, 1.
    for (const BoardSection& earlier : part.boards)
      if (wire::SameBoardLibrary(earlier.kind, b.kind)) b.libBoardNo = earlier.libBoardNo + 1;
    b.idAddress = IntValue(text, section, "ID_Address", 1);
    b.lineMax = IntValue(text, section, "LineMax", 1);
    for (int k = 0; k < kMaxLines; ++k) {
      // A missing StlMax_k reads as -1 and a missing TimeOutTimes_k as 1.
      b.stlMax[k] = IntValue(text, section, "StlMax_" + std::to_string(k + 1), -1);
      b.timeOutTimes[k] = IntValue(text, section, "TimeOutTimes_" + std::to_string(k + 1), 1);
    }
    part.boards.push_back(b);
  }
  return part;
}

BoardPart ReadBoardPartFile(const char* path) {
  std::string text;
  if (path == nullptr || !platform::ReadWholeFile(path, text)) text.clear();
  return ReadBoardPart(text);
}

}  // namespace vexaini
