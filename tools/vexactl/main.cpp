// vexactl: shows and drives a live link from the command line, run in a configuration folder
// like any application. It loads libVexa as an observer, which neither starts the lines nor
// keeps them started, unless --start asks it to be an application (the one that starts them
// when none has); README.md tells why and how.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/platform/clock.h"
#include "support/platform/dynlib.h"
#include "support/platform/stop_signals.h"
#include "support/platform/terminal.h"
#include "tools/vexactl/boards.h"
#include "tools/vexactl/commands.h"
#include "tools/vexactl/config.h"
#include "tools/vexactl/link.h"
#include "tools/vexactl/log_level.h"
#include "tools/vexactl/recording_commands.h"
#include "tools/vexactl/scan.h"
#include "tools/vexactl/snapshot.h"
#include "tools/vexactl/unit_since.h"

namespace {

using namespace vexactl;

constexpr int kExitOk = 0, kExitTrouble = 1, kExitConfig = 2, kExitUsage = 2;

// The options a command takes, as bits of Command::options.
enum : unsigned { kOptStart = 1, kOptJson = 2, kOptInterval = 4, kOptLine = 8, kOptYes = 16, kOptTimeout = 32, kOptConfig = 64,
                  kOptDuration = 128, kOptTolerance = 256, kOptOutput = 512, kOptSettle = 1024 };

struct Command {
  const char* name;
  unsigned options;
  const char* synopsis;
  const char* help;  // what `help COMMAND` adds below the synopsis
};

const Command kCommands[] = {
    {"status", kOptStart | kOptJson | kOptLine, "status [UNIT...] [--line B/L]... [--json]",
     "Every board, line and unit of Vexa.ini and whether each answers; with UNITs (section names such\n"
     "as DIO_1) or --line B/L (board B, line L), only those and the boards and lines they are on.\n"
     "Each unit's state (answering, silent, trouble, not configured) shows since when, kept between\n"
     "runs; set condition and SSR bits are explained with what to check.\n"
     "--json: the same as one JSON object. Exit 0 when everything shown answers, 1 trouble, 2 no\n"
     "configuration or a usage error.\n"},
    {"watch", kOptStart | kOptJson | kOptLine | kOptInterval, "watch [UNIT...] [--line B/L]... [--interval MS] [--json]",
     "The status and the words of every unit shown, every MS milliseconds (default 1000, at least 10)\n"
     "until Ctrl+C or SIGTERM: redrawn in place on a terminal, one look after the other otherwise;\n"
     "--json writes one object per refresh on its own line. UNIT and --line as for status. The last\n"
     "ten changes of state are listed as events (JSON: events).\n"},
    {"scan", kOptStart | kOptJson | kOptLine, "scan [--line B/L]... [--json]",
     "Which IDs of each started line answer (bit 15 of their status word clear), against the units\n"
     "Vexa.ini puts there: units missing (an ID that does not answer), IDs answering that no unit\n"
     "claims, and where a unit may have more IDs than configured. Exit 0 no difference, 1 differences\n"
     "(or a line that is not started), 2 no configuration or a usage error.\n"},
    {"boards", kOptStart | kOptJson, "boards [--json]",
     "Per board: its Kind, the library file libVexa loaded, the library's name, file name and version\n"
     "texts, and the board-information record (VX_BoardInfo). Exit 0 every board open, 1 otherwise.\n"},
    {"log", 0, "log level [LEVEL]",
     "Shows or sets LOGLEVEL of VexaLog.ini in this folder (hexadecimal mask; libVexa's default\n"
     "FFFFFF07h when missing). The rest of the file is kept byte for byte; libVexa reads it as it\n"
     "loads, so the change takes effect at the next load of libVexa.\n"},
    {"stop", 0, "stop",
     "Stops every line of every open board as the last application does when it ends, while no\n"
     "live application holds libVexa (lines a killed application left started). Not with --start.\n"},
    {"words", kOptStart, "words BOARD LINE AREA ID [COUNT]",
     "COUNT (1..192, default 1) raw words from AREA + ID on: AREA 0 status, 64 output, 128 input.\n"
     "A word that cannot be read prints the call's result name instead, and ends the command.\n"},
    {"poke", kOptStart | kOptYes, "poke BOARD LINE AREA ID VALUE [--yes]",
     "Writes one word. On a started line the units act on it: --yes is needed there.\n"},
    {"dio", kOptStart, "dio UNIT in | out [VALUE] | bit N [0|1]",
     "The input word, the output word (written, or read back without VALUE), an input bit (read) or an\n"
     "output bit (written).\n"},
    {"ada", kOptStart, "ada UNIT in CH | out CH VALUE | version | filter CH [FILTER MAXMIN SAMPLE]",
     "An input or output value of a channel, the unit's version, a channel's filter (read, or set).\n"},
    {"adac", kOptStart, "adac UNIT in CH | out CH VALUE | filter CH FILTER",
     "An input or output value of a channel, or a channel's filter.\n"},
    {"enc", kOptStart, "enc UNIT cmd CH CMD PARA", "Sends a command to a channel and prints its status and data.\n"},
    {"axsa", kOptStart, "axsa UNIT cmd JNO CMD FUNC PARA | status JNO",
     "Sends a command to an axis and prints the reply, or reads an axis's status.\n"},
    {"sio", kOptStart | kOptTimeout | kOptConfig,
     "sio UNIT send CH TEXT | recv CH [COUNT] [--timeout MS] [--config BAUD,BIT,PARITY,STOP,RCVBUF,SNDBUF]\n"
     "      | config CH BAUD BIT PARITY STOP RCVBUF SNDBUF",
     "Sends TEXT, receives COUNT bytes (or what arrives within the time-out, default 1000 ms; --config\n"
     "configures the channel first so that vexactl receives itself), or configures a channel.\n"},
    {"record", kOptLine | kOptInterval | kOptDuration, "record FILE [--line B/L]... [--interval MS] [--duration S]",
     "Records every change of the words of the lines (all, or those of --line B/L): status, output\n"
     "and input words and the line registers, one read of each line every MS milliseconds (default\n"
     "10), each change with its time, to FILE, for S seconds or until Ctrl+C or SIGTERM. Observes\n"
     "only, like status. vexa-sim replay plays FILE back; the format is in docs/vexactl.md.\n"},
    {"diff", kOptJson | kOptTolerance | kOptSettle, "diff A B [--tolerance MS] [--settle MS] [--json]",
     "Compares the output words of two recordings unit by unit, each line's time counted from its\n"
     "start; a change may lie MS milliseconds apart (default 100). --settle MS: a value held less\n"
     "than that (default 0) is taken as passed through and left out, since a recording sees or\n"
     "misses it by the moment of its reads. Exit 0 same, 1 different, 2 a file that cannot be read.\n"},
    {"plot", kOptOutput, "plot FILE UNIT... [-o OUT.svg]",
     "Draws the status, output and input words of the UNITs over time as SVG (default FILE.svg).\n"},
    {"help", 0, "help [COMMAND]", "This text, or the help of COMMAND.\n"},
};

const char kUsageHead[] = "usage: vexactl [--start] COMMAND [ARGUMENTS] [OPTIONS]   (run in the folder of Vexa.ini)\n";
const char kUsageTail[] =
    "--start: load libVexa as an application even when none holds it; the first application starts\n"
    "the lines (and the last one stops them). Without it vexactl only observes: it never starts the\n"
    "lines and never keeps them started.\n"
    "--help, help COMMAND: this text or a command's; --version: vexactl's version.\n";

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

void PrintUsage(FILE* to) {
  std::fputs(kUsageHead, to);
  for (const Command& c : kCommands) std::fprintf(to, "  %s\n", c.synopsis);
  std::fputs(kUsageTail, to);
}

void PrintCommandHelp(const Command& c) {
  std::printf("usage: vexactl %s\n%s", c.synopsis, c.help);
  if ((c.options & kOptStart) != 0) std::printf("--start: be an application (see vexactl --help).\n");
}

struct Options {
  bool start = false, json = false, yes = false;
  int intervalMs = 1000;
  bool intervalGiven = false;
  int timeoutMs = 1000;
  int durationS = 0, toleranceMs = 100, settleMs = 0;
  std::string output;
  std::string sioConfig;
  Filter filter;
  std::vector<std::string> args;  // the command, then its arguments
};

// Long option values above any character, so that they never read as a short option.
enum { kLongStart = 256, kLongJson, kLongInterval, kLongLine, kLongYes, kLongTimeout, kLongConfig, kLongVersion,
       kLongDuration, kLongTolerance, kLongSettle };

const struct {
  option opt;
  unsigned bit;  // the command option bit; 0: before the command only (or --help everywhere)
} kOptionTable[] = {
    {{"start", no_argument, nullptr, kLongStart}, kOptStart},
    {{"json", no_argument, nullptr, kLongJson}, kOptJson},
    {{"interval", required_argument, nullptr, kLongInterval}, kOptInterval},
    {{"line", required_argument, nullptr, kLongLine}, kOptLine},
    {{"yes", no_argument, nullptr, kLongYes}, kOptYes},
    {{"timeout", required_argument, nullptr, kLongTimeout}, kOptTimeout},
    {{"config", required_argument, nullptr, kLongConfig}, kOptConfig},
    {{"duration", required_argument, nullptr, kLongDuration}, kOptDuration},
    {{"tolerance", required_argument, nullptr, kLongTolerance}, kOptTolerance},
    {{"output", required_argument, nullptr, 'o'}, kOptOutput},
    {{"settle", required_argument, nullptr, kLongSettle}, kOptSettle},
    {{"help", no_argument, nullptr, 'h'}, 0},
    {{"version", no_argument, nullptr, kLongVersion}, 0},
};

// The long options of a command (`command` null: those before the command), ended by zeros.
std::vector<option> LongOptions(const Command* command) {
  std::vector<option> list;
  for (const auto& o : kOptionTable) {
    const bool before = o.bit == 0 || o.bit == kOptStart;
    const bool taken = command == nullptr ? before
                                          : (command->options & o.bit) != 0 || o.opt.val == 'h';
    if (taken) list.push_back(o.opt);
  }
  list.push_back(option{nullptr, 0, nullptr, 0});
  return list;
}

// A number in [lo, hi] for an option's value; false after naming it on stderr.
bool OptionNumber(const char* prefix, const char* name, const char* text, long long lo, long long hi, int* out) {
  long long n = 0;
  if (!ParseNumber(text, &n) || n < lo || n > hi) {
    std::fprintf(stderr, "%s: --%s %s: a number %lld..%lld expected\n", prefix, name, text, lo, hi);
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

// Parses the command line with getopt_long: the options before the command, the command, then
// its arguments and options in any order ("--" ends the options; a negative number is an
// argument). -1 when vexactl goes on, else the exit code: 0 after a help or the version on
// stdout, 2 after naming the fault on stderr.
int ParseCommandLine(int argc, char** argv, Options* o) {
  opterr = 0;  // the messages below name the command as well
  optind = 1;
  const Command* command = nullptr;
  std::vector<option> longOptions = LongOptions(nullptr);
  std::string prefix = "vexactl";
  bool optionsEnd = false;
  while (optind < argc) {
    const char* arg = argv[optind];
    long long number = 0;
    if (!optionsEnd && std::strcmp(arg, "--") == 0) {
      optionsEnd = true;
      ++optind;
      continue;
    }
    if (optionsEnd || arg[0] != '-' || arg[1] == '\0' || ParseNumber(arg, &number)) {
      ++optind;
      o->args.push_back(arg);
      if (command != nullptr) continue;
      command = FindCommand(arg);
      if (command == nullptr) {
        std::fprintf(stderr, "vexactl: unknown command '%s' (vexactl --help lists them)\n", arg);
        return kExitUsage;
      }
      longOptions = LongOptions(command);
      prefix = std::string("vexactl ") + command->name;
      continue;
    }
    // Each call takes the one element at optind: options are required in order ("+"), the only
    // short options are -h and plot's -o, and an unknown one ends the parse.
    const int c = getopt_long(argc, argv, "+:ho:", longOptions.data(), nullptr);
    const std::string name(arg, std::strcspn(arg, "="));
    const bool isLong = arg[1] == '-';
    const bool withValue = isLong && name.size() < std::strlen(arg);
    if ((c == '?' || c == ':') && withValue && optopt != 0) {
      std::fprintf(stderr, "%s: option '%s' takes no value\n", prefix.c_str(), name.c_str());
      return kExitUsage;
    }
    if (c == ':') {
      std::fprintf(stderr, "%s: option '%s' needs a value\n", prefix.c_str(), name.c_str());
      return kExitUsage;
    }
    if (c == '?' || c == -1 || (c == 'o' && (command == nullptr || (command->options & kOptOutput) == 0))) {
      const std::string shown = c == 'o'                   ? std::string("-o")
                                : isLong || optopt == 0 ? name
                                                        : std::string("-") + static_cast<char>(optopt);
      std::fprintf(stderr, "%s: unknown option '%s' (vexactl help%s%s)\n", prefix.c_str(), shown.c_str(),
                   command != nullptr ? " " : "", command != nullptr ? command->name : "");
      return kExitUsage;
    }
    switch (c) {
      case 'h':
        if (command != nullptr && std::strcmp(command->name, "help") != 0)
          PrintCommandHelp(*command);
        else
          PrintUsage(stdout);
        return kExitOk;
      case kLongVersion:
        std::printf("vexactl %s\n", VEXACTL_VERSION);
        return kExitOk;
      case kLongStart:
        o->start = true;
        break;
      case kLongJson:
        o->json = true;
        break;
      case kLongYes:
        o->yes = true;
        break;
      case kLongInterval:
        if (!OptionNumber(prefix.c_str(), "interval", optarg, 10, 3600000, &o->intervalMs)) return kExitUsage;
        o->intervalGiven = true;
        break;
      case kLongTimeout:
        if (!OptionNumber(prefix.c_str(), "timeout", optarg, 0, 3600000, &o->timeoutMs)) return kExitUsage;
        break;
      case kLongConfig:
        o->sioConfig = optarg;
        break;
      case kLongDuration:
        if (!OptionNumber(prefix.c_str(), "duration", optarg, 1, 31 * 86400, &o->durationS)) return kExitUsage;
        break;
      case kLongTolerance:
        if (!OptionNumber(prefix.c_str(), "tolerance", optarg, 0, 3600000, &o->toleranceMs)) return kExitUsage;
        break;
      case kLongSettle:
        if (!OptionNumber(prefix.c_str(), "settle", optarg, 0, 3600000, &o->settleMs)) return kExitUsage;
        break;
      case 'o':
        o->output = optarg;
        break;
      case kLongLine: {
        int board = 0, line = 0;
        char end = 0;
        if (std::sscanf(optarg, "%d/%d%c", &board, &line, &end) != 2) {
          std::fprintf(stderr, "%s: --line %s: BOARD/LINE expected (as 1/2)\n", prefix.c_str(), optarg);
          return kExitUsage;
        }
        o->filter.lines.emplace_back(board, line);
        break;
      }
      default:
        break;
    }
  }
  if (command == nullptr) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (std::strcmp(command->name, "help") == 0) {
    if (o->args.size() == 1) {
      PrintUsage(stdout);
      return kExitOk;
    }
    const Command* about = FindCommand(o->args[1]);
    if (about == nullptr || o->args.size() > 2) {
      std::fprintf(stderr, "vexactl help: %s '%s'\n", about == nullptr ? "unknown command" : "unexpected argument",
                   o->args[about == nullptr ? 1 : 2].c_str());
      return kExitUsage;
    }
    PrintCommandHelp(*about);
    return kExitOk;
  }
  for (const char* bare : {"stop", "scan", "boards"})
    if (std::strcmp(command->name, bare) == 0 && o->args.size() > 1) {
      std::fprintf(stderr, "vexactl %s: unexpected argument '%s'\n", bare, o->args[1].c_str());
      return kExitUsage;
    }
  const size_t given = o->args.size() - 1;
  const bool record = std::strcmp(command->name, "record") == 0, diff = std::strcmp(command->name, "diff") == 0,
             plot = std::strcmp(command->name, "plot") == 0;
  if ((record && given != 1) || (diff && given != 2) || (plot && given < 2)) {
    std::fprintf(stderr, "vexactl %s: %s (usage: vexactl %s)\n", command->name,
                 given < (diff || plot ? 2u : 1u) ? "missing argument" : ("unexpected argument '" + o->args.back() + "'").c_str(),
                 command->synopsis);
    return kExitUsage;
  }
  if (std::strcmp(command->name, "status") == 0 || std::strcmp(command->name, "watch") == 0)
    o->filter.units.assign(o->args.begin() + 1, o->args.end());
  return -1;
}

// The link as vexactl sees it: libVexa loaded or not, and the board libraries it loaded.
class Session {
 public:
  // Loads libVexa: with start as an application (as the first one it starts the lines, as the
  // last one it stops them), else as an observer, which starts nothing and keeps nothing
  // started. With needApplication an observer loads it only while a live application holds it.
  // False with *error when it cannot be loaded (or libVexa's process table cannot be read).
  bool Attach(const Config& config, bool start, bool needApplication, std::string* error) {
    if (!m_presence.Held() && !m_presence.Join(error)) return false;
    const bool applications = m_presence.Applications() > 0;
    if (!start && needApplication && !applications) return true;
    m_start = start;
    m_startedByVexactl = start && !applications;
    if (!m_vexa.Load(!start, error)) return false;
    m_loaded = true;
    for (const BoardConfig& b : config.boards) {
      BoardLibrary lib;
      if (m_vexa.VX_CheckBoard(b.number) != VX_OK || !lib.Bind(b.kind, m_vexa.folder)) lib = BoardLibrary{};
      m_libraries.push_back(lib);
    }
    return true;
  }
  // Unloads libVexa: as an application, the last one to unload it stops the lines; an
  // observer's unload leaves them as they are.
  void Detach() {
    for (const BoardLibrary& lib : m_libraries) platform::FreeLibrary(lib.handle);
    m_libraries.clear();
    if (m_loaded) platform::FreeLibrary(m_vexa.handle);
    m_vexa = VexaLibrary{};
    m_loaded = false;
  }
  ~Session() {
    Detach();
    m_presence.Leave();
  }
  bool Loaded() const { return m_loaded; }
  bool Observer() const { return m_loaded && !m_start; }
  // Live applications holding libVexa, vexactl itself with --start among them.
  int Applications() const { return m_presence.Applications(); }
  void Take(const Config& config, Snapshot* s) {
    LinkMode mode = m_startedByVexactl ? LinkMode::kStarted : LinkMode::kApplication;
    if (Observer() && Applications() <= 0) mode = LinkMode::kNotStarted;
    TakeSnapshot(config, mode, m_vexa, m_libraries, s);
  }
  const VexaLibrary& Vexa() const { return m_vexa; }
  const std::vector<BoardLibrary>& Libraries() const { return m_libraries; }

 private:
  Presence m_presence;
  VexaLibrary m_vexa;
  bool m_loaded = false;
  bool m_start = false;
  bool m_startedByVexactl = false;
  std::vector<BoardLibrary> m_libraries;
};

// Stops every line of every open board as the last application does when it unloads libVexa:
// the line's memory zero-filled (VX_reset with 0), 5 ms, then the line stopped (VX_stop). Only
// while no live application holds libVexa, checked and done under libVexa's gate so that none
// can start the lines in between. 0 when every line was stopped, 1 otherwise.
int StopLines(const Config& config, Session* session) {
  VexaGate gate;
  if (session->Applications() > 0) {
    std::fprintf(stderr,
                 "vexactl: an application holds libVexa; the lines stop when the last one ends (stop it instead)\n");
    return kExitTrouble;
  }
  int result = kExitOk;
  for (size_t i = 0; i < config.boards.size(); ++i) {
    const BoardConfig& b = config.boards[i];
    const BoardLibrary& lib = session->Libraries()[i];
    if (lib.handle == nullptr) {
      std::printf("board %d %s: not open, nothing stopped\n", b.number, b.kind.c_str());
      result = kExitTrouble;
      continue;
    }
    for (int k = 0; k < lib.VX_maxline(); ++k) {
      lib.VX_reset(b.libBoardNo, k, 0);
      platform::SleepMs(5);
      const uint32_t code = lib.VX_stop(b.libBoardNo, k);
      if (code == 0) {
        std::printf("board %d line %d: stopped\n", b.number, k + 1);
      } else {
        std::printf("board %d line %d: VX_stop: result %u\n", b.number, k + 1, code);
        result = kExitTrouble;
      }
    }
  }
  return result;
}

int Watch(const Config& config, const Options& o, Session* session) {
  Snapshot s;
  s.folder = config.path;
  // Refreshes keep a fixed rate: each one is due an interval after the previous one was due
  // (a late refresh moves the schedule instead of bunching up).
  const uint64_t intervalNs = static_cast<uint64_t>(o.intervalMs) * 1000000u;
  uint64_t due = platform::MonotonicNs();
  const bool terminal = platform::IsTerminal(1);
  SinceBook book;
  const bool keep = book.Load(config.path);
  std::vector<StateEvent> events;  // the latest changes, oldest first
  constexpr size_t kEventsShown = 10;
  int64_t saved = 0;
  for (uint64_t n = 1;; ++n) {
    // An observer that loaded libVexa before its boards could be opened (no device yet) loads
    // it again once an application holds it: libVexa opens its boards only as it loads.
    if (session->Observer() && n > 1 && s.mode == LinkMode::kNotStarted && s.BoardMissing() &&
        session->Applications() > 0) {
      session->Detach();
      std::string error;
      if (!session->Attach(config, false, false, &error)) {
        std::fprintf(stderr, "vexactl: %s\n", error.c_str());
        return kExitTrouble;
      }
    }
    s.sequence = n;
    session->Take(config, &s);
    const int64_t wallNow = platform::WallSeconds();
    const std::vector<StateEvent> fresh = book.Update(&s, wallNow);
    events.insert(events.end(), fresh.begin(), fresh.end());
    if (events.size() > kEventsShown) events.erase(events.begin(), events.end() - kEventsShown);
    s.events = events;
    s.showEvents = true;
    // The book is written when a state changed, and now and then for the times of the looks.
    std::string saveError;
    if (keep && (n == 1 || !fresh.empty() || wallNow - saved >= 10)) {
      if (!book.Save(&saveError)) std::fprintf(stderr, "vexactl: %s\n", saveError.c_str());
      saved = wallNow;
    }
    // The whole look decides the reload above; what is printed is the part asked for.
    const Snapshot* shown = &s;
    Snapshot filtered;
    if (!o.filter.Empty()) {
      filtered = s;
      ApplyFilter(o.filter, &filtered);
      shown = &filtered;
    }
    // A terminal is redrawn in place; a file or pipe gets one look after the other, plain.
    const std::string out = o.json       ? SnapshotJson(*shown) + "\n"
                            : terminal ? "\x1b[H\x1b[2J" + SnapshotText(*shown, true)
                                       : SnapshotText(*shown, true) + "\n";
    // A reader that stops reading must not make vexactl unstoppable: the write gives way to
    // SIGINT/SIGTERM, and a reader that went away ends the watch.
    const int written = platform::WriteUnlessStopped(1, out.data(), out.size());
    if (written != 0) return written > 0 ? kExitOk : kExitTrouble;
    due += intervalNs;
    const uint64_t now = platform::MonotonicNs();
    if (due < now) due = now;
    if (platform::WaitStopSignal(static_cast<int>((due - now) / 1000000u)) != 0) return kExitOk;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = ParseCommandLine(argc, argv, &o);
  if (parsed >= 0) return parsed;
  const std::string& command = o.args[0];
  if (command == "log") return RunLogCommand(std::vector<std::string>(o.args.begin() + 1, o.args.end()));
  if (command == "diff") return Diff(o.args[1], o.args[2], o.toleranceMs, o.settleMs, o.json);
  if (command == "plot") return Plot(o.args[1], std::vector<std::string>(o.args.begin() + 2, o.args.end()), o.output);
  // Ctrl+C ends watch and record between two refreshes, so libVexa is unloaded in order.
  if (command == "watch" || command == "record") {
    if (!platform::BlockStopSignals()) {
      std::perror("vexactl: signals");
      return kExitTrouble;
    }
    platform::IgnoreBrokenPipe();
  }
  Config config;
  std::string error;
  if (!ReadConfig(&config, &error)) {
    std::fprintf(stderr, "vexactl: %s\n", error.c_str());
    return kExitConfig;
  }
  if (!CheckFilter(config, o.filter, &error)) {
    std::fprintf(stderr, "vexactl %s: %s\n", command.c_str(), error.c_str());
    return kExitUsage;
  }
  Session session;
  // status, watch and stop read the lines in any case; unit commands need an application.
  const bool unitCommand = IsUnitCommand(command);
  if (!session.Attach(config, o.start, unitCommand, &error)) {
    std::fprintf(stderr, "vexactl: %s\n", error.c_str());
    return kExitTrouble;
  }
  if (command == "watch") return Watch(config, o, &session);
  if (command == "record") {
    RecordOptions ro{o.args[1], o.filter.lines, o.intervalGiven ? o.intervalMs : 10, int64_t{o.durationS} * 1000};
    bool reloadTried = false;
    return Record(config, ro, [&](Snapshot* s) {
      // As in watch: libVexa opens its boards only as it loads, so an observer that loaded it
      // before a device existed loads it again once an application holds it.
      if (!reloadTried && s->sequence > 0 && s->mode == LinkMode::kNotStarted && s->BoardMissing() &&
          session.Applications() > 0) {
        reloadTried = true;
        session.Detach();
        std::string why;
        if (!session.Attach(config, false, false, &why)) {
          std::fprintf(stderr, "vexactl: %s\n", why.c_str());
          return false;
        }
      }
      ++s->sequence;
      session.Take(config, s);
      return true;
    });
  }
  if (command == "stop") return StopLines(config, &session);
  Snapshot s;
  s.folder = config.path;
  if (command == "status") {
    session.Take(config, &s);
    // Since-times live in the runtime directory between runs; without one they are left out.
    SinceBook book;
    if (book.Load(config.path)) {
      book.Update(&s, platform::WallSeconds());
      std::string saveError;
      if (!book.Save(&saveError)) std::fprintf(stderr, "vexactl: %s\n", saveError.c_str());
    }
    ApplyFilter(o.filter, &s);
    const std::string out = o.json ? SnapshotJson(s) + "\n" : SnapshotText(s, false);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return s.Trouble() ? kExitTrouble : kExitOk;
  }
  if (command == "scan") {
    session.Take(config, &s);
    ApplyFilter(o.filter, &s);
    const ScanResult result = Scan(s);
    const std::string out = o.json ? ScanJson(s, result) + "\n" : ScanText(result);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return result.Differences() > 0 ? kExitTrouble : kExitOk;
  }
  if (command == "boards") {
    const std::vector<BoardIdentity> boards = ReadBoardIdentities(config, session.Vexa(), session.Libraries());
    const std::string out = o.json ? BoardsJson(config.path, boards) + "\n" : BoardsText(boards);
    std::fwrite(out.data(), 1, out.size(), stdout);
    for (const BoardIdentity& b : boards)
      if (b.check != VX_OK) return kExitTrouble;
    return kExitOk;
  }
  if (!session.Loaded()) {
    std::fprintf(stderr,
                 "vexactl: no application has started the lines (none holds libVexa); add --start to start them\n");
    return kExitTrouble;
  }
  session.Take(config, &s);
  return RunCommand(o.args, CommandOptions{o.yes, o.timeoutMs, o.sioConfig}, session.Vexa(), s);
}
