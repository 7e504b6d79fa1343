// vexa-sim replay FILE [FOLDER]: the virtual link of FOLDER with the lines of a recording (made by
// `vexactl record`) played back instead of their unit models: an application runs on a desk
// against the input and status words the plant gave.
#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/link.h"
#include "sim/sim_commands.h"
#include "support/platform/clock.h"
#include "support/platform/stop_signals.h"
#include "tools/vexactl/recording.h"

namespace sim {
namespace {

// Printed when an argument fits nowhere or FILE is missing; both cases exit with 2. An option
// given as the last word without its value, such as a trailing --speed, also falls through to this
// text because its branch needs i + 1 < argc.
constexpr char kReplayUsage[] =
    "usage: vexa-sim replay FILE [FOLDER] [--model UNIT]... [--speed X] [--cycle-ms N] [--keep]\n"
    "Runs the link of FOLDER/Vexa.ini (default: the current folder) as `vexa-sim run` does, but\n"
    "the lines recorded in FILE (vexactl record) run no unit model: their input and status words\n"
    "are played from the recording, each line's from the moment an application starts it, at the\n"
    "recorded pace times X (default 1; 0.01..1000). --model UNIT: that unit (a Vexa.ini section)\n"
    "runs its model instead, answering the commands of the application on the desk (units with a\n"
    "handshake: ENC, AXSA, SIO, ADA commands). Runs until SIGINT or SIGTERM.\n";

// One recorded line: its samples in time order from the recording's start of the line.
struct PlayedLine {
  int board = 0, line = 0;
  // Pointers into recording.samples, in the recording's order. ReplayCommand declares the
  // recording before the feed, so the recording outlives every pointer.
  std::vector<const vexactl::Sample*> samples;
  // Sample times are measured from this origin. A sample at originNs + 5 ms plays 5 ms of scaled
  // desk time after the desk started the line.
  uint64_t originNs = 0;     // the recording's time of the line's start
  bool started = false;      // the desk's line has been started
  uint64_t deskStartNs = 0;  // when (monotonic)
  size_t next = 0;           // first sample not played yet
  // Feed tests bit (slot & 63), so status slot 3 and input slot 131 both map to bit 3. A kept
  // unit's status and input words are therefore both left to its model.
  uint64_t keptIds = 0;      // bit id set: the ID of a unit that runs its model
};

// Plays the recorded status (slots 1..63) and input (129..191) words of each line. Outputs and
// registers are the master's and the application's: never written.
class ReplayFeed : public LineFeed {
 public:
  // Builds one PlayedLine per recorded line by scanning every recorded unit and every sample once
  // for each line. The samples keep the recording's order, which Feed relies on as time order.
  ReplayFeed(const vexactl::Recording& recording, const std::vector<std::string>& models, double speed)
      : m_models(models), m_speed(speed) {
    for (const vexactl::RecordedLine& l : recording.header.lines) {
      PlayedLine p;
      p.board = l.board;
      p.line = l.line;
      // Units named with --model are matched by their Vexa.ini section name in any letter case,
      // through KeepsModel. Every ID of such a unit marks its words as not played.
      for (const vexactl::RecordedUnit& u : recording.header.units)
        if (u.board == l.board && u.line == l.line && KeepsModel(u.name))
          for (int id : u.ids) p.keptIds |= uint64_t{1} << id;
      p.originNs = vexactl::TimelineOf(recording, l.board, l.line).StartNs();
      for (const vexactl::Sample& s : recording.samples)
        if (s.board == l.board && s.line == l.line) p.samples.push_back(&s);
      m_lines.push_back(std::move(p));
    }
  }

  bool Covers(int board, int line) const override {
    for (const PlayedLine& p : m_lines)
      if (p.board == board && p.line == line) return true;
    return false;
  }

  // Case-insensitive through strcasecmp, so --model dio_1 keeps the model of DIO_1.
  bool KeepsModel(const std::string& unit) const override {
    for (const std::string& m : m_models)
      if (strcasecmp(m.c_str(), unit.c_str()) == 0) return true;
    return false;
  }

  // Runs once per cycle for each covered line, under the link's lock and on the link's cycle
  // thread.
  void Feed(int board, int line, uint16_t control, LineWords& words) override {
    PlayedLine* p = Find(board, line);
    if (p == nullptr) return;
    // The line runs when it has a maximum ID in bits 0..5 or a single-start ID in bits 8..13. For
    // example, 0x0005 and 0x0300 both run, while 0 freezes the line.
    const bool running = (control & 0x3F) != 0 || ((control >> 8) & 0x3F) != 0;
    if (!running) return;  // a stopped line keeps its words, as on the link
    const uint64_t now = platform::MonotonicNs();
    // The first running cycle anchors this line's playback clock, so each line plays from the
    // moment the application starts it. The anchor is never reset: after a stop, the samples that
    // fell due during the stop all play in the first running cycle.
    if (!p->started) {
      p->started = true;
      p->deskStartNs = now;
    }
    // Desk time converted to recorded time. At speed 2, 10 ms on the desk reaches samples up to 20
    // ms after originNs.
    const double elapsed = static_cast<double>(now - p->deskStartNs) * m_speed;
    // Plays every sample that is due, possibly several in one cycle when the recording is denser
    // than the cycle. It stops at the first sample still ahead, which relies on the samples being
    // in time order.
    while (p->next < p->samples.size()) {
      const vexactl::Sample& s = *p->samples[p->next];
      const double at = static_cast<double>(s.timeNs) - static_cast<double>(p->originNs);
      if (at > elapsed) break;
      for (const vexactl::SampleWord& w : s.words) {
        if ((p->keptIds >> (w.slot & 63)) & 1) continue;
        // Only slots 0..63 (status) and 128..191 (input, written as 0..63) are played. Slots
        // 64..127 and 192 and above are never written.
        if (w.slot < 64)
          words.SetStatus(w.slot, w.value);
        else if (w.slot >= 128 && w.slot < 192)
          words.SetInput(w.slot - 128, w.value);
      }
      ++p->next;
    }
    // Written on the cycle thread and read by the main thread's wait loop, hence the atomic. It
    // stays false while any recorded line has unplayed samples, for example a line the application
    // never starts.
    m_done = Done();
  }

  bool Finished() const { return m_done.load(); }

 private:
  PlayedLine* Find(int board, int line) {
    for (PlayedLine& p : m_lines)
      if (p.board == board && p.line == line) return &p;
    return nullptr;
  }
  // True also when there are no lines at all, and a line with no samples counts as done from the
  // start.
  bool Done() const {
    for (const PlayedLine& p : m_lines)
      if (p.next < p.samples.size()) return false;
    return true;
  }

  std::vector<std::string> m_models;
  double m_speed;
  std::vector<PlayedLine> m_lines;
  std::atomic<bool> m_done{false};
};

// The whole text must be a number: "2x" fails on *end and "0.005" fails the range. The negated
// range test also rejects NaN.
bool ParseSpeed(const char* text, double* speed) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= 0.01 && v <= 1000)) return false;
  *speed = v;
  return true;
}

}  // namespace

int ReplayCommand(int argc, char** argv) {
  const char* file = nullptr;
  const char* folder = nullptr;
  double speed = 1;
  std::vector<std::string> models;
  LinkOptions options;
  // The first bare word is FILE and the second is FOLDER. A third bare word, or any unknown
  // option, gives the usage text.
  for (int i = 0; i < argc; ++i) {
    // The shared --keep and --cycle-ms options; a bad value has already been reported on stderr,
    // so only the exit code remains.
    if (const int taken = TakeLinkOption("vexa-sim replay", argc, argv, &i, &options)) {
      if (taken < 0) return 2;
    } else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
      if (!ParseSpeed(argv[++i], &speed)) {
        std::fprintf(stderr, "vexa-sim replay: --speed takes 0.01..1000, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
      models.emplace_back(argv[++i]);
    } else if (argv[i][0] != '-' && file == nullptr) {
      file = argv[i];
    } else if (argv[i][0] != '-' && folder == nullptr) {
      folder = argv[i];
    } else {
      std::fputs(kReplayUsage, stderr);
      return 2;
    }
  }
  if (file == nullptr) {
    std::fputs(kReplayUsage, stderr);
    return 2;
  }
  vexactl::Recording recording;
  std::string error;
  if (!vexactl::ReadRecording(file, &recording, &error)) {
    std::fprintf(stderr, "vexa-sim replay: %s\n", error.c_str());
    return 1;
  }
  // A torn last record is reported but not fatal, and replay goes on with the records before it.
  if (recording.torn)
    std::fprintf(stderr, "vexa-sim replay: %s: its last record was cut short (%llu bytes), dropped\n", file,
                 static_cast<unsigned long long>(recording.tornBytes));
  // Blocked before the link and the control server start their threads, so those threads inherit
  // the mask and WaitStopSignal below receives SIGINT and SIGTERM.
  if (!platform::BlockStopSignals()) {
    std::fprintf(stderr, "vexa-sim: cannot block SIGINT and SIGTERM\n");
    return 1;
  }
  // Every --model name is checked against the recording's units before the link opens, so a
  // misspelt unit never starts a simulator.
  for (const std::string& m : models)
    if (vexactl::FindRecordedUnit(recording.header, m) == nullptr) {
      std::fprintf(stderr, "vexa-sim replay: --model %s: %s records no such unit\n", m.c_str(), file);
      return 2;
    }
  // The link keeps only a pointer to the feed. The feed is declared before the link, so on every
  // return the link is destroyed, and so closed, first.
  ReplayFeed feed(recording, models, speed);
  options.feed = &feed;
  std::unique_ptr<Link> link = Link::Open(folder != nullptr ? folder : ".", options, &error);
  if (!link) {
    std::fprintf(stderr, "vexa-sim: %s\n", error.c_str());
    return 1;
  }
  // Every recorded line must exist in this folder's configuration, since Line is empty for a line
  // out of range. On this early return the link's destructor closes the link.
  for (const vexactl::RecordedLine& l : recording.header.lines)
    if (!link->Line(l.board, l.line)) {
      std::fprintf(stderr, "vexa-sim replay: the recording's line %d/%d is not in %s/Vexa.ini\n", l.board, l.line,
                   link->Config().folder.c_str());
      return 1;
    }
  ControlServer server;
  // The control server starts first. If it fails, the cycle thread never starts.
  if (!server.Start(*link, &error) || !link->Start(&error)) {
    std::fprintf(stderr, "vexa-sim: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& w : link->Warnings()) std::fprintf(stderr, "vexa-sim: warning: %s\n", w.c_str());
  std::printf(
      "vexa-sim: replaying %s (%zu samples of %zu lines, speed %g) on %s, cycle %.3g ms (stop with SIGINT or "
      "SIGTERM)\n",
      file, recording.samples.size(), recording.header.lines.size(), speed, link->Config().folder.c_str(),
      link->CycleUs() / 1000.0);
  std::fflush(stdout);

  int sig = 0;
  bool told = false;
  // Polls every 100 ms instead of waiting without limit, so the end of the recording can be
  // announced once. A result of 0 means the wait timed out with no signal.
  while ((sig = platform::WaitStopSignal(100)) == 0) {
    if (!told && feed.Finished()) {
      told = true;
      std::printf("vexa-sim: end of the recording reached; the words stay as they were last\n");
      std::fflush(stdout);
    }
  }
  // Shutdown order: the control server stops, then the link closes and returns one line per device
  // it kept, and those lines are printed once the link is gone.
  server.Stop();
  const std::vector<std::string> kept = link->Close();
  link.reset();
  for (const std::string& k : kept) std::printf("vexa-sim: %s\n", k.c_str());
  std::printf("vexa-sim: stopped by signal %d\n", sig);
  return 0;
}

}  // namespace sim
