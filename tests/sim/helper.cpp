// Helper process for the device tests.
//   hammer NAME WORD   write 0x0000 and 0xFFFF in turn to WORD of device \\.\NAME until stdin
//                      closes; prints "ready" once the device is open.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/platform/device.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "hammer") != 0) return 2;
  const std::string path = std::string("\\\\.\\") + argv[2];
  const int64_t offset = 2 * std::atoll(argv[3]);
  const platform::DeviceHandle h = platform::CreateDevice(path.c_str());
  if (h == platform::kInvalidDevice) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (uint32_t i = 0;; ++i) {
    const uint16_t v = (i & 1) ? 0xFFFF : 0x0000;
    if (!platform::WriteDevice(h, &v, 2, offset)) return 3;
    if ((i & 1023) == 0) {
      pollfd p{0, POLLIN, 0};
      if (poll(&p, 1, 0) > 0) break;  // stdin readable: closed by the test
    }
  }
  platform::CloseDevice(h);
  return 0;
}
