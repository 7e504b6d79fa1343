// Helper process: load the board library, open a board, say "ready", unload when stdin closes.
//   hold BOARD
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/boards/boards_library.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "hold") != 0) return 2;
  void* lib = boardtest::LoadBoardLibrary("VX20Mst");
  if (!lib) return 1;
  using OpenFn = unsigned (*)(int);
  auto open = reinterpret_cast<OpenFn>(platform::GetProcAddress(lib, "VX_open"));
  if (!open || open(std::atoi(argv[2])) != 0) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  char buf[16];
  while (std::fgets(buf, sizeof buf, stdin)) {
  }
  platform::FreeLibrary(lib);
  return 0;
}
