// The board part of Vexa.ini, read once for libVexa, the simulator and vexactl: the board count
// ([VEXA] Board) and the sections Board_1..Board_n, every value by the profile rules
// (platform/profile.h: names case-insensitive, the first match wins). Each board is also
// numbered inside its library the way libVexa loads the libraries: boards whose Kind names the
// same library (wire::SameBoardLibrary) share it and are its boards 0, 1, ... in file order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexaini {

inline constexpr int kMaxBoards = 4;
inline constexpr int kMaxLines = 4;

struct BoardSection {
  int number = 0;                  // 1-based: section Board_<number>
  std::string kind;                // Kind=, as written ("" when missing)
  int libBoardNo = 0;              // 0-based among the boards of the same library
  int idAddress = 1;               // ID_Address=
  int lineMax = 1;                 // LineMax=, as written
  int stlMax[kMaxLines] = {};      // StlMax_1..4= (-1 when missing)
  int timeOutTimes[kMaxLines] = {};  // TimeOutTimes_1..4=, as written (1 when missing)
};

struct BoardPart {
  int boardCount = 0;                // [VEXA] Board=, as written (0 when missing)
  std::vector<BoardSection> boards;  // Board_1..Board_<boardCount>; none unless 1..kMaxBoards
};

// From the text of a Vexa.ini.
BoardPart ReadBoardPart(std::string_view text);
// From the file; a file that cannot be read reads as an empty one.
BoardPart ReadBoardPartFile(const char* path);

}  // namespace vexaini
