// The library's per-process singletons: the log, the Vexa.ini object, the ready flag, the board
// manager and the unit registry. They are brought up and down in a fixed order by the library's
// load and unload (frame.cpp).
#pragma once

#include <cstdint>

class LogFile;
class IniFile;
class VXBrdMng;
class VXStlMng;

namespace vexa {

LogFile& Log();
IniFile& Config();
VXBrdMng& Boards();
VXStlMng& Units();

// Non-zero when boards and lines came up at load; fixed for the life of the library.
int32_t Ready();

// Log categories of the library; combined with a log kind below to form a type word.
enum Category : uint32_t {
  kCatFrame = 0x100,
  kCatDio = 0x2000,
  kCatAda = 0x4000,
  kCatAxis = 0x8000,
  kCatEnc = 0x10000,
  kCatSio = 0x20000,
  kCatAdac = 0x40000,
};

enum LogKind : uint32_t {
  kKindFail = 0x01,
  kKindCall = 0x02,
  kKindEnd = 0x04,
  kKindStep = 0x08,
  kKindProtocol = 0x10,
  kKindSerial = 0x20,
};

}  // namespace vexa

namespace vexa {
// True when the log could not be opened at load: the library answers as one that never came up.
bool Inert();
}  // namespace vexa
