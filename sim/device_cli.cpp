// vexa-sim device ...: make and look at virtual board devices by hand.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/device.h"
#include "sim/sim_commands.h"

namespace sim {
namespace {

constexpr char kUsage[] =
    "usage: vexa-sim device create NAME TYPE [SWITCH|none] [--replace]\n"
    "       vexa-sim device remove NAME\n"
    "       vexa-sim device show NAME [WORD [COUNT]]\n"
    "       vexa-sim device switch NAME 0..3|none\n"
    "       vexa-sim device poke NAME WORD VALUE\n"
    "       vexa-sim device fault NAME read|write on|off\n"
    "       vexa-sim device fault NAME control info,reset,cfr,gnc|all|off\n"
    "       vexa-sim device fault NAME stuck WORD|off\n"
    "NAME is the device name of the driver path (VX20Drv0 for \\\\.\\VX20Drv0), kept in\n"
    "<runtime dir>/dev. TYPE is a board library name (VX20Mst, VX20Pcc, ..., VXMst02, BxVMst,\n"
    "VXPcc). The switch goes where the type keeps it (board control word, GNC word 6, or switch\n"
    "word 1026 of the first generation, where none makes a board without a switch).\n"
    "--replace and remove refuse a device that some process still maps.\n"
    "Numbers take 0x for hexadecimal.\n";

// Prints the usage text to stderr and returns 2, the exit status every verb uses for malformed
// arguments; failures on the device itself return 1 instead.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Accepts a whole number in [min, max], read by strtol with base 0: decimal, 0x hexadecimal, or
// octal with a leading zero. Trailing characters, overflow, or an empty or null text fail and
// leave *value untouched. For example, "0x10" against the range 0..3 reads 16 and fails.
bool ParseNumber(const char* text, long min, long max, long* value) {
  if (!text || !*text) return false;
  // strtol sets errno only on overflow, so a stale nonzero value left over from earlier calls
  // would reject a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

// A switch setting: 0..3, or "none" (-1: a first-generation board without a switch).
bool ParseSwitch(const char* text, long* value) {
  // The word "none" is the only way to get -1, because ParseNumber's 0..3 range refuses a typed
  // "-1".
  if (text && std::strcmp(text, "none") == 0) {
    *value = -1;
    return true;
  }
  return ParseNumber(text, 0, 3, value);
}

// "none" only on a board type that can lack a switch (the first generation's switch word).
bool SwitchFits(wire::BoardType type, long sw) {
  // A negative switch passes only when the board type's row keeps its switch in word 1026; with an
  // unknown type (null row) it is refused.
  const wire::BoardTypeRow* row = wire::FindBoardType(type);
  if (sw >= 0 || (row && row->switchRule == wire::SwitchRule::kSwitchWord1026)) return true;
  std::fprintf(stderr, "vexa-sim: a %s board always has a switch\n", wire::BoardTypeName(type));
  return false;
}

// Resolves NAME to its path and opens an existing device file. Each failure is already reported on
// stderr, so callers only return 1.
bool OpenByName(const char* name, Device* device) {
  std::string path;
  if (!Device::PathOf(name, &path)) {
    std::fprintf(stderr, "vexa-sim: bad device name or runtime directory: %s\n", name);
    return false;
  }
  if (!device->Open(path)) {
    std::fprintf(stderr, "vexa-sim: cannot open device %s: %s\n", path.c_str(), device->ErrorText().c_str());
    return false;
  }
  return true;
}

// --replace may appear anywhere among the arguments. The others are taken in order as NAME, TYPE
// and an optional switch, and a fourth positional argument is a usage error.
int Create(int argc, char** argv) {
  bool replace = false;
  const char* args[3] = {};
  int n = 0;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--replace") == 0)
      replace = true;
    else if (n < 3)
      args[n++] = argv[i];
    else
      return Usage();
  }
  if (n < 2) return Usage();
  wire::BoardType type;
  if (!wire::ParseBoardType(args[1], &type)) {
    std::fprintf(stderr, "vexa-sim: unknown board type '%s'\n", args[1]);
    return 2;
  }
  // Without a switch argument the new board gets switch 0.
  long sw = 0;
  if (n == 3 && !ParseSwitch(args[2], &sw)) return Usage();
  if (!SwitchFits(type, sw)) return 2;
  std::string path;
  if (!Device::PathOf(args[0], &path) || !Device::MakeDeviceDir()) {
    std::fprintf(stderr, "vexa-sim: bad device name or unusable runtime directory: %s\n", args[0]);
    return 1;
  }
  Device device;
  if (!device.Create(path, type, replace)) {
    std::fprintf(stderr, "vexa-sim: cannot create %s: %s\n", path.c_str(), device.ErrorText().c_str());
    return 1;
  }
  // The switch is written after Create has formatted and mapped the file, into its image. The path
  // then goes to stdout.
  device.Image().SetSwitch(static_cast<int>(sw));
  std::printf("%s\n", path.c_str());
  return 0;
}

int Remove(int argc, char** argv) {
  if (argc != 1) return Usage();
  std::string path, why;
  if (!Device::PathOf(argv[0], &path)) {
    std::fprintf(stderr, "vexa-sim: bad device name or runtime directory: %s\n", argv[0]);
    return 1;
  }
  if (!Device::Remove(path, &why)) {
    std::fprintf(stderr, "vexa-sim: cannot remove %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  return 0;
}

// With only NAME, prints the full Describe text. With WORD, prints COUNT words (default 1)
// starting at WORD.
int Show(int argc, char** argv) {
  if (argc < 1 || argc > 3) return Usage();
  long first = -1, count = 1;
  if (argc >= 2 && !ParseNumber(argv[1], 0, wire::kLinkWords - 1, &first)) return Usage();
  // argv[1] is parsed first, so COUNT's upper bound can depend on it and the dump never runs past
  // kLinkWords. For example, WORD = kLinkWords - 2 allows a COUNT of only 1 or 2.
  if (argc == 3 && !ParseNumber(argv[2], 1, wire::kLinkWords - first, &count)) return Usage();
  Device device;
  if (!OpenByName(argv[0], &device)) return 1;
  if (first < 0) {
    std::fputs(device.Describe().c_str(), stdout);
    return 0;
  }
  for (long w = first; w < first + count; ++w) {
    // Eight words per row, each row prefixed by the index of its first word; every row except the
    // first starts on a new line.
    if ((w - first) % 8 == 0) std::printf("%s%5ld:", w == first ? "" : "\n", w);
    std::printf(" %04x", device.Image().PeekWord(static_cast<uint32_t>(w)));
  }
  std::printf("\n");
  return 0;
}

int Switch(int argc, char** argv) {
  long sw;
  if (argc != 2 || !ParseSwitch(argv[1], &sw)) return Usage();
  Device device;
  if (!OpenByName(argv[0], &device)) return 1;
  // The switch is checked against the type stored in the device, since this verb takes no TYPE.
  if (!SwitchFits(device.Image().Type(), sw)) return 2;
  device.Image().SetSwitch(static_cast<int>(sw));
  return 0;
}

int Poke(int argc, char** argv) {
  long word, value;
  if (argc != 3 || !ParseNumber(argv[1], 0, wire::kLinkWords - 1, &word) || !ParseNumber(argv[2], 0, 0xFFFF, &value))
    return Usage();
  Device device;
  if (!OpenByName(argv[0], &device)) return 1;
  device.Image().PokeWord(static_cast<uint32_t>(word), static_cast<uint16_t>(value));
  return 0;
}

// "off" clears and "all" sets every control fault. Any other text is a comma-separated list of
// info, reset, cfr and gnc, ORed together. An unknown or empty item rejects the whole text, so
// "info,,gnc", "info," or "" all fail.
bool ParseControlFaults(const char* text, uint32_t* bits) {
  if (std::strcmp(text, "off") == 0) return *bits = 0, true;
  if (std::strcmp(text, "all") == 0) return *bits = wire::kFailAllControl, true;
  std::string list(text);
  uint32_t b = 0;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    if (item == "info")
      b |= wire::kFailInfo;
    else if (item == "reset")
      b |= wire::kFailReset;
    else if (item == "cfr")
      b |= wire::kFailCfr;
    else if (item == "gnc")
      b |= wire::kFailGnc;
    else
      return false;
    // Steps past the comma; when end is list.size(), start becomes size + 1 and the loop ends.
    start = end + 1;
  }
  *bits = b;
  return true;
}

// Each branch validates its arguments before opening the device, so a malformed command never
// touches the file.
int Fault(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string what = argv[1], value = argv[2];
  Device device;
  if (what == "read" || what == "write") {
    if (value != "on" && value != "off") return Usage();
    if (!OpenByName(argv[0], &device)) return 1;
    if (what == "read")
      device.Image().SetFailRead(value == "on");
    else
      device.Image().SetFailWrite(value == "on");
    return 0;
  }
  if (what == "control") {
    uint32_t bits;
    if (!ParseControlFaults(argv[2], &bits)) return Usage();
    if (!OpenByName(argv[0], &device)) return 1;
    device.Image().SetFailControl(bits);
    return 0;
  }
  if (what == "stuck") {
    long word = 0;
    // "off" clears every stuck word. A number adds one more, so stuck words accumulate across
    // calls until kMaxStuckWords is reached.
    if (value != "off" && !ParseNumber(argv[2], 0, wire::kLinkWords - 1, &word)) return Usage();
    if (!OpenByName(argv[0], &device)) return 1;
    if (value == "off") {
      device.Image().ClearStuckWords();
    } else if (!device.Image().AddStuckWord(static_cast<uint32_t>(word))) {
      std::fprintf(stderr, "vexa-sim: no room for more stuck words (%u at most)\n", wire::kMaxStuckWords);
      return 1;
    }
    return 0;
  }
  return Usage();
}

}  // namespace

// Dispatches on the verb and passes the remaining arguments, without the verb, to its handler; a
// missing or unknown verb prints the usage text.
int DeviceCommand(int argc, char** argv) {
  if (argc < 1) return Usage();
  const std::string verb = argv[0];
  if (verb == "create") return Create(argc - 1, argv + 1);
  if (verb == "remove") return Remove(argc - 1, argv + 1);
  if (verb == "show") return Show(argc - 1, argv + 1);
  if (verb == "switch") return Switch(argc - 1, argv + 1);
  if (verb == "poke") return Poke(argc - 1, argv + 1);
  if (verb == "fault") return Fault(argc - 1, argv + 1);
  return Usage();
}

}  // namespace sim
