// The library's per-process singletons: the log, the Vexa.ini object, the ready flag, the board
// manager and the unit registry. They are brought up and down in a fixed order by the library's
// load and unload (frame.cpp).
#pragma once

#include <cstdint>

class LogFile;
class IniFile;

namespace vexa {

class VXBrdMng;
class VXStlMng;

LogFile& Log();
IniFile& Config();
VXBrdMng& Boards();
VXStlMng& Units();

// Non-zero when boards and lines came up at load; fixed for the life of the library.
int32_t Ready();

// True when the log could not be opened at load: the library answers as one that never came up.
bool Inert();
}  // namespace vexa
