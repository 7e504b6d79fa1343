// A minimal board library for the libVexa tests: the 18 functions every board library exports,
// over link memory held in the process. Line starts and resets are appended to the file named
// by VXTEST_TRACE so a test can see which process started the lines. VXTEST_TORN="ID N" makes the
// input word of ID (every line) move by one after each of its next N reads, as a word a unit
// rewrites between a master's reads would. While VXTEST_INP_FAILS is set in the environment,
// every VX_inp fails (result 3, nothing read). Built twice: complete, and without VX_inp
// (VXTEST_LACK_INP) to show a library that lacks a required function.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define EXPORT extern "C" __declspec(dllexport)
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
constexpr int kLines = 2;
uint16_t g_memory[4][kLines][2048];
bool g_open[4];

void Trace(const char* what, int board, int line, int value) {
  const char* path = std::getenv("VXTEST_TRACE");
  if (path == nullptr) return;
  if (FILE* f = std::fopen(path, "ab")) {  // "\n" as it is on Windows too
    std::fprintf(f, "%s %d %d %d\n", what, board, line, value);
    std::fclose(f);
  }
}

bool Valid(int board, int line) { return board >= 0 && board < 4 && line >= 0 && line < kLines; }
bool ValidWord(int area, int id) { return id >= 0 && id <= 63 && area >= 0 && area + id < 2048; }

#ifndef VXTEST_LACK_INP
// Whether the word just read moves now (VXTEST_TORN); a new setting starts its count afresh.
bool Torn(int area, int id) {
  static char setting[64];
  static long reads;
  const char* text = std::getenv("VXTEST_TORN");
  if (text == nullptr || area != 128) return false;
  if (std::strncmp(setting, text, sizeof setting - 1) != 0) {
    std::snprintf(setting, sizeof setting, "%s", text);
    reads = 0;
  }
  int tornId = 0;
  long count = 0;
  if (std::sscanf(text, "%d %ld", &tornId, &count) != 2 || id != tornId) return false;
  return reads++ < count;
}
#endif
}  // namespace

// The identity functions return the bytes copied, as the board libraries do.
EXPORT int32_t VX_boardname(char* text) {
  return static_cast<int32_t>(std::strlen(std::strcpy(text, "LCX20 TEST")) + 1);
}
EXPORT int32_t VX_dllname(char* text) {
  return static_cast<int32_t>(std::strlen(std::strcpy(text, "VXTestBrd.dll")) + 1);
}
EXPORT int32_t VX_version(char* text) { return static_cast<int32_t>(std::strlen(std::strcpy(text, "0.0.1")) + 1); }
EXPORT int32_t VX_maxline() { return kLines; }
EXPORT int32_t VX_open(int32_t board) {
  if (board < 0 || board >= 4) return 3;
  if (g_open[board]) return 1;
  g_open[board] = true;
  Trace("open", board, 0, 0);
  return 0;
}
EXPORT int32_t VX_close(int32_t board) {
  if (board < 0 || board >= 4) return 3;
  g_open[board] = false;
  return 0;
}
EXPORT int32_t VX_start(int32_t board, int32_t line, int32_t maxId) {
  if (!Valid(board, line) || maxId < 0 || maxId > 63) return 3;
  Trace("start", board, line, maxId);
  return 0;
}
EXPORT int32_t VX_stop(int32_t board, int32_t line) { return Valid(board, line) ? 0 : 3; }
EXPORT int32_t VX_reset(int32_t board, int32_t line, uint16_t data) {
  if (!Valid(board, line)) return 3;
  Trace("reset", board, line, data);
  return 0;
}
EXPORT int32_t VX_check_comm(int32_t board, int32_t line) { return Valid(board, line) ? 0 : 3; }
EXPORT int32_t VX_check_stat(int32_t board, int32_t line, uint16_t* status) {
  if (!Valid(board, line)) return 3;
  *status = 0x55;
  return 0;
}
EXPORT int32_t VX_clear_stat(int32_t board, int32_t line) { return Valid(board, line) ? 0 : 3; }
EXPORT int32_t VX_reset_hardware(int32_t board) { return (board >= 0 && board < 4) ? 0 : 3; }
#ifndef VXTEST_LACK_INP
EXPORT int32_t VX_inp(int32_t board, int32_t line, int32_t area, int32_t id, uint16_t* data) {
  if (!Valid(board, line) || !ValidWord(area, id) || std::getenv("VXTEST_INP_FAILS") != nullptr) return 3;
  *data = g_memory[board][line][area + id];
  if (Torn(area, id)) ++g_memory[board][line][area + id];
  return 0;
}
#endif
EXPORT int32_t VX_out(int32_t board, int32_t line, int32_t area, int32_t id, uint16_t data) {
  if (!Valid(board, line) || !ValidWord(area, id)) return 3;
  g_memory[board][line][area + id] = data;
  return 0;
}
EXPORT int32_t VX_read(int32_t, int32_t, int32_t, int32_t, uint16_t*) { return 0; }
EXPORT int32_t VX_write(int32_t, int32_t, int32_t, int32_t, const uint16_t*) { return 0; }
EXPORT int32_t VX_boardinfo(int32_t board, void* info) {
  if (board < 0 || board >= 4) return 3;
  std::memset(info, 0xA5, 4);
  return 0;
}
