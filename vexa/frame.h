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

// Log categories of the library and log kinds; a type word is a category | a log kind.
constexpr uint32_t kCatFrame = 0x100;
constexpr uint32_t kCatDio = 0x2000;
constexpr uint32_t kCatAda = 0x4000;
constexpr uint32_t kCatAxis = 0x8000;
constexpr uint32_t kCatEnc = 0x10000;
constexpr uint32_t kCatSio = 0x20000;
constexpr uint32_t kCatAdac = 0x40000;

constexpr uint32_t kKindFail = 0x01;
constexpr uint32_t kKindCall = 0x02;
constexpr uint32_t kKindEnd = 0x04;
constexpr uint32_t kKindStep = 0x08;
constexpr uint32_t kKindProtocol = 0x10;
constexpr uint32_t kKindSerial = 0x20;

}  // namespace vexa

namespace vexa {
// True when the log could not be opened at load: the library answers as one that never came up.
bool Inert();
}  // namespace vexa
