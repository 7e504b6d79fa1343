// vexactl: shows and drives a live link from the command line, run in a configuration folder
// like any application. It loads libVexa only when an application already holds it (so the
// lines are started and vexactl starts nothing) or when --start asks it to be the application
// that starts them; README.md tells why and how.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/platform/clock.h"
#include "support/platform/dynlib.h"
#include "support/platform/stop_signals.h"
#include "tools/vexactl/commands.h"
#include "tools/vexactl/config.h"
#include "tools/vexactl/link.h"
#include "tools/vexactl/snapshot.h"

namespace {

using namespace vexactl;

constexpr int kExitOk = 0, kExitTrouble = 1, kExitConfig = 2;

const char kUsage[] =
    "usage: vexactl [--start] COMMAND ...   (run in the folder of Vexa.ini)\n"
    "  status [--json]                      every board, line and unit; exit 0 all answer, 1 trouble, 2 no config\n"
    "  watch [--interval MS] [--json]       status and the words of every unit, refreshed until Ctrl+C\n"
    "  words BOARD LINE AREA ID [COUNT]     raw words (AREA 0 status, 64 output, 128 input)\n"
    "  poke BOARD LINE AREA ID VALUE --yes  write one word (--yes needed on a started line)\n"
    "  dio UNIT in | out [VALUE] | bit N [0|1]\n"
    "  ada UNIT in CH | out CH VALUE | version | filter CH [FILTER MAXMIN SAMPLE]\n"
    "  adac UNIT in CH | out CH VALUE | filter CH FILTER\n"
    "  enc UNIT cmd CH CMD PARA\n"
    "  axsa UNIT cmd JNO CMD FUNC PARA | status JNO\n"
    "  sio UNIT send CH TEXT | recv CH [COUNT] [--timeout MS] [--config BAUD,BIT,PARITY,STOP,RCVBUF,SNDBUF]\n"
    "      | config CH BAUD BIT PARITY STOP RCVBUF SNDBUF\n"
    "--start: load libVexa even when no application holds it; the first process to load it starts\n"
    "the lines (and the last to unload it stops them). Without it vexactl never starts them.\n";

struct Options {
  bool start = false, json = false, yes = false;
  int intervalMs = 1000;
  int timeoutMs = 1000;
  std::string sioConfig;
  std::vector<std::string> args;
};

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long long n = 0;
    if (a == "--start") {
      o->start = true;
    } else if (a == "--json") {
      o->json = true;
    } else if (a == "--yes") {
      o->yes = true;
    } else if (a == "--interval" || a == "--timeout") {
      if (i + 1 >= argc || !ParseNumber(argv[i + 1], &n) || n < (a == "--interval" ? 10 : 0) || n > 3600000)
        return false;
      (a == "--interval" ? o->intervalMs : o->timeoutMs) = static_cast<int>(n);
      ++i;
    } else if (a == "--config") {
      if (i + 1 >= argc) return false;
      o->sioConfig = argv[++i];
    } else if (a == "-h" || a == "--help") {
      return false;
    } else {
      o->args.push_back(a);
    }
  }
  return !o->args.empty();
}

// The link as vexactl sees it: libVexa loaded or not, and the board libraries it loaded.
class Session {
 public:
  // Loads libVexa when an application holds it, or when start is set. False with *error when
  // it cannot be loaded (or libVexa's process table cannot be read).
  bool Attach(const Config& config, bool start, std::string* error) {
    int others = 0;
    if (!m_presence.Join(&others, error)) return false;
    if (others <= 0 && !start) return true;
    m_mode = others > 0 ? LinkMode::kApplication : LinkMode::kStarted;
    if (!m_vexa.Load(error)) return false;
    m_loaded = true;
    for (const BoardConfig& b : config.boards) {
      BoardLibrary lib;
      if (m_vexa.VX_CheckBoard(b.number) != VX_OK || !lib.Bind(b.kind, m_vexa.folder)) lib = BoardLibrary{};
      m_libraries.push_back(lib);
    }
    return true;
  }
  ~Session() {
    for (const BoardLibrary& lib : m_libraries) platform::FreeLibrary(lib.handle);
    // Unloading libVexa is an application ending: the last process to unload the board
    // libraries stops the lines.
    if (m_loaded) platform::FreeLibrary(m_vexa.handle);
    m_presence.Leave();
  }
  bool Loaded() const { return m_loaded; }
  void Take(const Config& config, Snapshot* s) {
    TakeSnapshot(config, m_loaded ? m_mode : LinkMode::kNotStarted, m_loaded ? &m_vexa : nullptr, &m_libraries, s);
  }
  const VexaLibrary& Vexa() const { return m_vexa; }

 private:
  Presence m_presence;
  VexaLibrary m_vexa;
  bool m_loaded = false;
  LinkMode m_mode = LinkMode::kNotStarted;
  std::vector<BoardLibrary> m_libraries;
};

int Watch(const Config& config, const Options& o, Session* session) {
  Snapshot s;
  s.folder = config.path;
  // Refreshes keep a fixed rate: each one is due an interval after the previous one was due
  // (a late refresh moves the schedule instead of bunching up).
  const uint64_t intervalNs = static_cast<uint64_t>(o.intervalMs) * 1000000u;
  uint64_t due = platform::MonotonicNs();
  for (uint64_t n = 1;; ++n) {
    std::string error;
    // Until an application holds libVexa, look again each refresh.
    if (!session->Loaded() && !session->Attach(config, false, &error)) {
      std::fprintf(stderr, "vexactl: %s\n", error.c_str());
      return kExitTrouble;
    }
    s.sequence = n;
    session->Take(config, &s);
    const std::string out = o.json ? SnapshotJson(s) + "\n" : "\x1b[H\x1b[2J" + SnapshotText(s, true);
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
  if (!ParseArgs(argc, argv, &o)) {
    std::fputs(kUsage, stderr);
    return kExitConfig;
  }
  const std::string& command = o.args[0];
  if (command != "status" && command != "watch" && !IsUnitCommand(command)) {
    std::fputs(kUsage, stderr);
    return kExitConfig;
  }
  // Ctrl+C ends watch between two refreshes, so libVexa is unloaded in order.
  if (command == "watch") {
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
  Session session;
  if (!session.Attach(config, o.start, &error)) {
    std::fprintf(stderr, "vexactl: %s\n", error.c_str());
    return kExitTrouble;
  }
  if (command == "watch") return Watch(config, o, &session);
  Snapshot s;
  s.folder = config.path;
  if (command == "status") {
    session.Take(config, &s);
    const std::string out = o.json ? SnapshotJson(s) + "\n" : SnapshotText(s, false);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return s.Trouble() ? kExitTrouble : kExitOk;
  }
  if (!session.Loaded()) {
    std::fprintf(stderr,
                 "vexactl: no application has started the lines (none holds libVexa); add --start to start them\n");
    return kExitTrouble;
  }
  session.Take(config, &s);
  return RunCommand(o.args, CommandOptions{o.yes, o.timeoutMs, o.sioConfig}, session.Vexa(), s);
}
