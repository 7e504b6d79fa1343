/*
 * Shows or sets LOGLEVEL in VexaLog.ini through IniFile. RunLogCommand checks the arguments,
 * writes with PutHex, then calls Show, which reads the value back from the file.
 */
#include "tools/vexactl/log_level.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "support/inifile.h"
#include "support/platform/error.h"
#include "tools/vexactl/commands.h"

namespace vexactl {
namespace {

constexpr char kIni[] = "VexaLog.ini";
constexpr uint32_t kDefaultLevel = 0xFFFFFF07u;  // libVexa's level without the key

void Show(IniFile& ini) {
  // The raw text tells an unset key apart from a malformed one, which GetHex alone cannot.
  char raw[64] = {};
  ini.GetString("LOG", "LOGLEVEL", "", raw, sizeof raw);
  // GetHex gives its default for a missing or malformed value: two defaults tell them apart.
  const uint32_t a = ini.GetHex("LOG", "LOGLEVEL", 0), b = ini.GetHex("LOG", "LOGLEVEL", 1);
  if (raw[0] == '\0')
    std::printf("%s: LOGLEVEL not set: libVexa's default level %08" PRIX32 "h applies\n", ini.Path(), kDefaultLevel);
  else if (a != b)
    std::printf("%s: LOGLEVEL=%s is not hexadecimal digits followed by H: libVexa's default level %08" PRIX32
                "h applies\n",
                ini.Path(), raw, kDefaultLevel);
  else
    std::printf("%s: LOGLEVEL %08" PRIX32 "h\n", ini.Path(), a);
}

}  // namespace

int RunLogCommand(const std::vector<std::string>& args) {
  // Only "level" with at most one value is accepted.
  if (args.empty() || args[0] != "level" || args.size() > 2) {
    std::fprintf(stderr, "usage: vexactl log level [LEVEL]\n");
    return 2;
  }
  IniFile ini;
  ini.SetFile(kIni);
  if (args.size() == 1) {
    Show(ini);
    return 0;
  }
  long long level = 0;
  // ParseNumber also takes "0x" or a trailing h, so "FFFFFF07h" is accepted; negatives and values
  // above 32 bits are rejected.
  if (!ParseNumber(args[1], &level) || level < 0 || level > 0xFFFFFFFFll) {
    std::fprintf(stderr, "vexactl log level: %s: a number 0..0xFFFFFFFF expected\n", args[1].c_str());
    return 2;
  }
  if (!ini.PutHex("LOG", "LOGLEVEL", static_cast<uint32_t>(level))) {
    std::fprintf(stderr, "vexactl log level: cannot write %s: %s\n", ini.Path(), std::strerror(platform::LastErrno()));
    return 1;
  }
  // Shows what the file now holds, read back rather than echoing the argument.
  Show(ini);
  std::printf("takes effect at the next load of libVexa (a running application keeps its level)\n");
  return 0;
}

}  // namespace vexactl
