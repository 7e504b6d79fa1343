// vexactl: shows and drives a live link from the command line, run in a configuration folder
// like any application. It loads libVexa as an observer, which neither starts the lines nor
// keeps them started, unless --start asks it to be an application (the one that starts them
// when none has); README.md tells why and how.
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
    "  stop                                 stop lines left started with no live application (as the last one would)\n"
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
    "--start: load libVexa as an application even when none holds it; the first application starts\n"
    "the lines (and the last one stops them). Without it vexactl only observes: it never starts the\n"
    "lines and never keeps them started.\n";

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
  if (command != "status" && command != "watch" && command != "stop" && !IsUnitCommand(command)) {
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
  // status, watch and stop read the lines in any case; unit commands need an application.
  const bool unitCommand = IsUnitCommand(command);
  if (command == "stop" && o.start) {
    std::fputs(kUsage, stderr);
    return kExitConfig;
  }
  if (!session.Attach(config, o.start, unitCommand, &error)) {
    std::fprintf(stderr, "vexactl: %s\n", error.c_str());
    return kExitTrouble;
  }
  if (command == "watch") return Watch(config, o, &session);
  if (command == "stop") return StopLines(config, &session);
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
