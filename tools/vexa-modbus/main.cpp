// vexa-modbus: serves the units of the link over Modbus TCP (libmodbus), run in a configuration
// folder like an application. Read-only by default: it loads libVexa as an observer, as
// vexactl status does, so it neither starts the lines nor keeps them started. --allow-write
// makes it an application that opens the DIO units named and writes them through their
// exports. README.md tells the register map and the rest.
#include <getopt.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/platform/stop_signals.h"
#include "support/wire/unit_kinds.h"
#include "tools/vexa-modbus/gateway_link.h"
#include "tools/vexa-modbus/register_map.h"
#include "tools/vexa-modbus/request_handler.h"
#include "tools/vexa-modbus/server.h"
#include "tools/vexactl/config.h"

namespace {

using namespace vexamodbus;

// Exit codes: 2 for a bad command line, an unreadable Vexa.ini or an --allow-write unit that
// cannot be written; 1 when the stop signals cannot be blocked or the link cannot be attached.
constexpr int kExitOk = 0, kExitFailure = 1, kExitUsage = 2;

const char kUsage[] =
    "usage: vexa-modbus [serve] [--listen ADDR:PORT] [--allow-write UNIT...] [--max-clients N]\n"
    "                   [--idle-timeout S] [--status-interval S] [--word-order high-first|low-first]\n"
    "       vexa-modbus map [--csv] [--word-order high-first|low-first]\n"
    "Run in the folder of Vexa.ini. serve (the default) answers Modbus TCP on 127.0.0.1:1502 unless\n"
    "--listen says otherwise (PORT 0: a free port, printed). Read-only unless --allow-write names DIO\n"
    "units (section names such as DIO_1): the gateway then opens them as an application and writes\n"
    "their outputs; every other write gets exception 01 (none allowed) or 02 (not that address).\n"
    "--max-clients (1..64, default 8); --idle-timeout closes a client silent that long (1..86400 s,\n"
    "default 60); --status-interval prints the status line every S seconds (default: at the end).\n"
    "--word-order: the order of the two registers of a 32-bit encoder count (default high-first).\n"
    "map prints the register map (--csv: one row per address).\n";

// The command is "serve" or "map". writeUnits keeps the --allow-write names as typed, duplicates
// included, and WritableUnits checks them against Vexa.ini only later.
struct Options {
  std::string command = "serve";
  bool csv = false;
  WordOrder order = WordOrder::kHighFirst;
  ServerOptions server;
  std::vector<std::string> writeUnits;
};

// Accepts only a whole decimal number in [lo, hi] with nothing after it: "8x" fails because end
// stops at 'x', "" fails because end == text, and errno catches a value too large for long. On
// failure *out is left as it was.
bool ParseInt(const char* text, int lo, int hi, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// "ADDR:PORT", "[IPv6]:PORT".
bool ParseListen(const std::string& text, ServerOptions* o) {
  // The last colon splits host from port, so an IPv6 host keeps its own colons: "[::1]:1502"
  // splits at index 5 into "[::1]" and "1502". A colon first (":1502") or last ("host:") is
  // refused.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  std::string host = text.substr(0, colon);
  // Only brackets around the whole host are stripped, so "[]:80" leaves an empty host, which the
  // next line refuses.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  if (host.empty() || !ParseInt(text.c_str() + colon + 1, 0, 65535, &port)) return false;
  o->host = host;
  // The port is stored as text rebuilt from the parsed number, so "01502" becomes "1502".
  o->port = std::to_string(port);
  return true;
}

// -1 when parsing goes on, else the exit code.
int ParseCommandLine(int argc, char** argv, Options* o) {
  // The codes start at 256 so that none of them equals a character getopt_long could return for a
  // short option.
  enum { kListen = 256, kAllowWrite, kMaxClients, kIdle, kStatus, kCsv, kWordOrder, kHelp, kVersion };
  const option longOptions[] = {{"listen", required_argument, nullptr, kListen},
                                {"allow-write", required_argument, nullptr, kAllowWrite},
                                {"max-clients", required_argument, nullptr, kMaxClients},
                                {"idle-timeout", required_argument, nullptr, kIdle},
                                {"status-interval", required_argument, nullptr, kStatus},
                                {"csv", no_argument, nullptr, kCsv},
                                {"word-order", required_argument, nullptr, kWordOrder},
                                {"help", no_argument, nullptr, kHelp},
                                {"version", no_argument, nullptr, kVersion},
                                {nullptr, 0, nullptr, 0}};
  // Silences getopt_long: unknown options and missing values come back as '?' and are reported by
  // the default case, followed by the usage text.
  opterr = 0;
  std::vector<std::string> positional;
  bool afterAllowWrite = false;  // units after --allow-write's first one are its too
  for (;;) {
    // "+" stops getopt_long at the first word that is not an option instead of permuting argv. The
    // loop handles that word itself and steps optind past it, so "--allow-write DIO_1 DIO_2 serve"
    // gives units DIO_1 and DIO_2 and the command serve.
    const int c = getopt_long(argc, argv, "+", longOptions, nullptr);
    if (c == -1) {
      if (optind >= argc) break;
      // A word that is not an option: the command, or one more unit of --allow-write.
      if (afterAllowWrite && !positional.empty())
        o->writeUnits.push_back(argv[optind]);
      else if (afterAllowWrite && std::strcmp(argv[optind], "serve") != 0 && std::strcmp(argv[optind], "map") != 0)
        o->writeUnits.push_back(argv[optind]);
      else
        positional.push_back(argv[optind]);
      ++optind;
      continue;
    }
    // Any option ends the unit list of --allow-write, so in "--allow-write DIO_1 --csv map" the
    // word map is taken as the command.
    afterAllowWrite = false;
    int n = 0;
    switch (c) {
      case kListen:
        if (!ParseListen(optarg, &o->server)) {
          std::fprintf(stderr, "vexa-modbus: --listen: ADDR:PORT expected, got '%s'\n", optarg);
          return kExitUsage;
        }
        break;
      case kAllowWrite:
        o->writeUnits.push_back(optarg);
        afterAllowWrite = true;
        break;
      case kMaxClients:
      case kIdle:
      case kStatus:
        // One check serves three options: --max-clients 1..64, --idle-timeout 1..86400 and
        // --status-interval 0..86400. argv[optind - 1] names the option as it was typed.
        if (!ParseInt(optarg, c == kStatus ? 0 : 1, c == kMaxClients ? 64 : 86400, &n)) {
          std::fprintf(stderr, "vexa-modbus: %s: number out of range: '%s'\n", argv[optind - 1], optarg);
          return kExitUsage;
        }
        (c == kMaxClients ? o->server.maxClients : c == kIdle ? o->server.idleSeconds : o->server.statusIntervalS) = n;
        break;
      case kCsv:
        o->csv = true;
        break;
      case kWordOrder:
        if (std::strcmp(optarg, "high-first") != 0 && std::strcmp(optarg, "low-first") != 0) {
          std::fprintf(stderr, "vexa-modbus: --word-order: high-first or low-first, got '%s'\n", optarg);
          return kExitUsage;
        }
        o->order = std::strcmp(optarg, "high-first") == 0 ? WordOrder::kHighFirst : WordOrder::kLowFirst;
        break;
      case kHelp:
        std::fputs(kUsage, stdout);
        return kExitOk;
      case kVersion:
        std::printf("vexa-modbus %s\n", VEXA_MODBUS_VERSION);
        return kExitOk;
      default:
        // Unknown options and options missing their value both arrive here as '?'.
        std::fprintf(stderr, "vexa-modbus: unknown option or missing value: %s\n%s", argv[optind - 1], kUsage);
        return kExitUsage;
    }
  }
  // Only one command word is allowed. With two, the last one is named: "map serve" reports
  // 'serve'.
  if (positional.size() > 1 || (positional.size() == 1 && positional[0] != "serve" && positional[0] != "map")) {
    std::fprintf(stderr, "vexa-modbus: unknown command '%s'\n%s", positional.back().c_str(), kUsage);
    return kExitUsage;
  }
  if (!positional.empty()) o->command = positional[0];
  // Refused before Vexa.ini is read, so the map command never gets as far as loading anything.
  if (o->command == "map" && !o->writeUnits.empty()) {
    std::fprintf(stderr, "vexa-modbus map: --allow-write is for serve\n");
    return kExitUsage;
  }
  // -1 tells main to go on; any value of 0 or more is the exit code.
  return -1;
}

// Units of --allow-write, as indexes into config.units; false with a message when one is not a
// mapped DIO unit of Vexa.ini.
bool WritableUnits(const vexactl::Config& config, const RegisterMap& map, const std::vector<std::string>& names,
                   std::vector<bool>* writable, std::vector<int>* numbers) {
  // writable gets one entry per unit of config.units, so RequestHandler can index it by
  // Cell::unit. numbers collects the units' numbers (u.unit) for GatewayLink::Attach.
  writable->assign(config.units.size(), false);
  for (const std::string& name : names) {
    size_t i = 0;
    while (i < config.units.size() && strcasecmp(config.units[i].section.c_str(), name.c_str()) != 0) ++i;
    if (i == config.units.size()) {
      std::fprintf(stderr, "vexa-modbus: --allow-write: no unit %s in %s\n", name.c_str(), config.path.c_str());
      return false;
    }
    const vexactl::UnitConfigEntry& u = config.units[i];
    bool mapped = true;
    // A unit counts as mapped unless BuildRegisterMap put its section in map.unmapped. A DIO unit
    // refused there, for example one with an ID outside 1..63, cannot be written.
    for (const UnmappedUnit& m : map.unmapped) mapped = mapped && m.section != u.section;
    if (u.kind != wire::kUnitDio || !mapped) {
      std::fprintf(stderr, "vexa-modbus: --allow-write: %s is not a mapped DIO unit (only DIO outputs are written)\n",
                   u.section.c_str());
      return false;
    }
    // A name given twice, even in different case, sets its flag again but adds its unit number
    // only once.
    if (!(*writable)[i]) numbers->push_back(u.unit);
    (*writable)[i] = true;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = ParseCommandLine(argc, argv, &o);
  // Help, version and command-line errors end the program here, before Vexa.ini is read.
  if (parsed >= 0) return parsed;
  vexactl::Config config;
  std::string error;
  if (!vexactl::ReadConfig(&config, &error)) {
    std::fprintf(stderr, "vexa-modbus: %s\n", error.c_str());
    return kExitUsage;
  }
  // The map is built before the command is chosen, so map and serve show the same addresses. map
  // returns before signals or libVexa are touched.
  const RegisterMap map = BuildRegisterMap(config, o.order);
  if (o.command == "map") {
    const std::string out = o.csv ? MapCsv(config, map) : MapText(config, map);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
  }
  std::vector<bool> writable;
  std::vector<int> numbers;
  // A bad unit name exits with 2 before any signal is blocked or libVexa is attached.
  if (!WritableUnits(config, map, o.writeUnits, &writable, &numbers)) return kExitUsage;
  // Stop signals are taken between requests, so libVexa is always unloaded in order (as an
  // application with --allow-write, the last one stops the lines). Blocked before libVexa can
  // start any thread.
  if (!platform::BlockStopSignals()) {
    std::perror("vexa-modbus: signals");
    return kExitFailure;
  }
  platform::IgnoreBrokenPipe();
  GatewayLink link;
  // numbers lists the DIO units to open for writing; it is empty without --allow-write.
  if (!link.Attach(config, numbers, &error)) {
    std::fprintf(stderr, "vexa-modbus: %s\n", error.c_str());
    return kExitFailure;
  }
  // The mode text names the writable units in Vexa.ini order, not command-line order, each once:
  // "writes to DIO_1 DIO_3".
  o.server.mode = "read-only";
  if (!o.writeUnits.empty()) {
    o.server.mode = "writes to";
    for (size_t i = 0; i < config.units.size(); ++i)
      if (writable[i]) o.server.mode += " " + config.units[i].section;
  }
  // The handler keeps references to config and map and a pointer to link. All three are locals of
  // main, so they outlive Serve.
  RequestHandler handler(config, map, &link, writable);
  // ticks counts the calls of the callback given to Serve, and link.Refresh runs on calls 10, 20
  // and so on. How often that happens in time depends on how often Serve calls it.
  uint64_t ticks = 0;
  return Serve(o.server, &handler, [&] {
    if (++ticks % 10 == 0) link.Refresh(config);
  });
}
