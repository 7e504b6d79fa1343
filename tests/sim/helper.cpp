// Helper process for the device tests.
//   hammer NAME WORD   write 0x0000 and 0xFFFF in turn to WORD of device \\.\NAME until stdin
//                      closes; prints "ready" once the device is open.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/platform/device.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "hammer") != 0) return 2;
  const std::string path = std::string("\\\\.\\") + argv[2];
  const int64_t offset = 2 * std::atoll(argv[3]);
  const platform::DeviceHandle h = platform::CreateDevice(path.c_str());
  if (h == platform::kInvalidDevice) return 1;
  // The test closes stdin to stop the writes; a reader thread notices its end.
  std::atomic<bool> closed{false};
  std::thread reader([&closed] {
    char buf[16];
    while (std::fgets(buf, sizeof buf, stdin)) {
    }
    closed.store(true);
  });
  std::printf("ready\n");
  std::fflush(stdout);
  int status = 0;
  for (uint32_t i = 0; !closed.load(std::memory_order_relaxed); ++i) {
    const uint16_t v = (i & 1) ? 0xFFFF : 0x0000;
    if (!platform::WriteDevice(h, &v, 2, offset)) {
      status = 3;
      break;
    }
  }
  platform::CloseDevice(h);
  if (status != 0) {
    reader.detach();
    return status;
  }
  reader.join();
  return 0;
}
