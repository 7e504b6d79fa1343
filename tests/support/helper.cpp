// Sub-programs run as separate processes by the support tests. Each prints one line when it is
// ready (its readiness signal), then most wait until their stdin reaches end of file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "smph_storm.h"
#include "support/fifo.h"
#include "support/inifile.h"
#include "support/logfile.h"
#include "support/mapfile.h"
#include "support/procgate.h"
#include "support/smphctrl.h"

namespace {

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void WaitForEof() {
  char buf[256];
  while (std::fgets(buf, sizeof buf, stdin) != nullptr) {
  }
}

void WaitForLine() {
  char buf[256];
  if (std::fgets(buf, sizeof buf, stdin) == nullptr) std::exit(3);
}

int Usage() {
  std::fprintf(stderr,
               "usage: support_test_helper "
               "smph-hold|smph-try|smph-wait|smph-release|smph-storm|map-open|log-claim|ini-write|fifo-put|fifo-get ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  char line[512];
  if (cmd == "smph-hold" && argc == 3) {  // take the semaphore, hold it until stdin closes
    SmphCtrl smph;
    if (!smph.Create(argv[2]) || !platform::Taken(smph.Lock(platform::kInfinite))) return 1;
    Say("held");
    WaitForEof();
    return smph.Unlock() ? 0 : 1;
  }
  if (cmd == "smph-try" && argc == 4) {  // try to take it within ms; print the wait result
    SmphCtrl smph;
    if (!smph.Create(argv[2])) return 1;
    const uint32_t result = smph.Lock(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    std::snprintf(line, sizeof line, "result=%u", result);
    Say(line);
    if (platform::Taken(result)) smph.Unlock();
    return 0;
  }
  if (cmd == "smph-wait" && argc == 3) {  // say so, then wait for it without a limit
    SmphCtrl smph;
    if (!smph.Create(argv[2])) return 1;
    Say("waiting");
    const uint32_t result = smph.Lock(platform::kInfinite);
    std::snprintf(line, sizeof line, "result=%u", result);
    Say(line);
    if (platform::Taken(result)) smph.Unlock();
    return 0;
  }
  if (cmd == "smph-release" && argc == 3) {  // give it back without having taken it
    SmphCtrl smph;
    if (!smph.Create(argv[2])) return 1;
    std::snprintf(line, sizeof line, "released=%d", smph.Unlock());
    Say(line);
    return 0;
  }
  if (cmd == "smph-storm" && argc == 6)  // one kill-storm worker (see smph_storm.h)
    return storm::RunWorker(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  if (cmd == "map-open" && argc == 4) {  // report created/size/first byte, then mark byte 0
    MapFile map;
    if (!map.Open(argv[2], std::atoi(argv[3]))) return 1;
    auto* bytes = static_cast<unsigned char*>(map.View());
    std::snprintf(line, sizeof line, "created=%d size=%d first=%u", map.IsCreator(), map.Size(), bytes[0]);
    bytes[0] = 0xAB;
    Say(line);
    WaitForEof();
    return 0;
  }
  if (cmd == "log-claim" && argc == 5) {  // wait for "go", open the log, report, hold until EOF
    WaitForLine();
    LogFile log;
    {
      ProcGate gate(argv[4]);  // joins as the libraries do
      if (!log.Open(argv[2], argv[3], argv[4], 0xFFFFFF07u)) {
        Say("failed");
        return 1;
      }
    }
    std::snprintf(line, sizeof line, "slot=%d first=%d", log.Slot(), log.IsFirstProcess());
    Say(line);
    log.Write(0x104, "claimed");
    WaitForEof();
    log.Close();
    return 0;
  }
  if (cmd == "ini-write" && argc == 6) {  // write keys <prefix>0 .. <prefix>n-1 = i
    IniFile ini;
    ini.SetFile(argv[2]);
    const int count = std::atoi(argv[5]);
    Say("ready");
    WaitForLine();
    for (int i = 0; i < count; ++i) {
      std::snprintf(line, sizeof line, "%s%d", argv[4], i);
      if (!ini.PutInt(argv[3], line, i)) return 1;
    }
    return 0;
  }
  if (cmd == "fifo-put" && argc == 5) {  // attach, put the bytes of argv[4], report, hold
    ShareFifo fifo;
    if (!fifo.Open(argv[2], std::atoi(argv[3]))) return 1;
    fifo.Put(argv[4], static_cast<int32_t>(std::strlen(argv[4])));
    std::snprintf(line, sizeof line, "cap=%d count=%d", fifo.Capacity(), fifo.Count());
    Say(line);
    WaitForEof();
    return 0;
  }
  if (cmd == "fifo-get" && argc == 4) {  // attach, report capacity and everything stored
    ShareFifo fifo;
    if (!fifo.Open(argv[2], std::atoi(argv[3]))) return 1;
    char data[256] = {};
    const int32_t cap = fifo.Capacity();
    const int32_t n = fifo.Get(data, sizeof data - 1);
    std::snprintf(line, sizeof line, "cap=%d got=%.*s", cap, static_cast<int>(n), data);
    Say(line);
    return 0;
  }
  return Usage();
}
