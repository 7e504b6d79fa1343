// vexa-sim run FOLDER: the virtual link on a configuration folder until SIGINT or SIGTERM.
// vexa-sim status | get | set | fault: commands to the running simulator over its socket.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/link.h"
#include "sim/sim_commands.h"
#include "sim/unit_model.h"
#include "support/platform/stop_signals.h"

namespace sim {

namespace {

// The --cycle-ms range stated here matches the 1..1000 that TakeLinkOption checks.
constexpr char kRunUsage[] =
    "usage: vexa-sim run FOLDER [--cycle-ms N] [--keep]\n"
    "Emulates the boards and units of FOLDER/Vexa.ini (behaviour from FOLDER/VexaSim.ini)\n"
    "until SIGINT or SIGTERM. Device files left behind are adopted as they are (applications\n"
    "that use them carry on). --cycle-ms: link cycle 1..1000 ms (default 1, or CycleMs of\n"
    "VexaSim.ini); --keep: leave the device files behind at exit (without it a device is\n"
    "removed at exit only when no application maps it any more).\n";

}  // namespace

// --keep takes no value. --cycle-ms without a following word returns 0, so the caller treats it as
// an unknown argument and prints its usage. For a bad value, *i has already moved onto that value
// when -1 is returned.
int TakeLinkOption(const char* program, int argc, char** argv, int* i, LinkOptions* options) {
  if (std::strcmp(argv[*i], "--keep") == 0) {
    options->keepDevices = true;
    return 1;
  }
  if (std::strcmp(argv[*i], "--cycle-ms") != 0 || *i + 1 >= argc) return 0;
  long long ms = 0;
  if (!ParseSettingNumber(argv[++*i], 1, 1000, &ms)) {
    std::fprintf(stderr, "%s: --cycle-ms takes 1..1000, not '%s'\n", program, argv[*i]);
    return -1;
  }
  // Because ms is at most 1000, the product is at most 1,000,000 µs and fits in 32 bits. For
  // example, --cycle-ms 5 gives 5000.
  options->cycleUs = static_cast<uint32_t>(ms) * 1000u;
  return 1;
}

int RunCommand(int argc, char** argv) {
  const char* folder = nullptr;
  LinkOptions options;
  for (int i = 0; i < argc; ++i) {
    if (const int taken = TakeLinkOption("vexa-sim", argc, argv, &i, &options)) {
      if (taken < 0) return 2;
    } else if (argv[i][0] != '-' && folder == nullptr) {
      folder = argv[i];
    } else {
      std::fputs(kRunUsage, stderr);
      return 2;
    }
  }
  // The folder is required; the link is never opened on the current directory here, unlike replay.
  if (folder == nullptr) {
    std::fputs(kRunUsage, stderr);
    return 2;
  }
  // Before any thread starts, so every thread inherits the mask and the signals wait for us.
  if (!platform::BlockStopSignals()) {
    std::fprintf(stderr, "vexa-sim: cannot block SIGINT and SIGTERM\n");
    return 1;
  }
  std::string error;
  std::unique_ptr<Link> link = Link::Open(folder, options, &error);
  if (!link) {
    std::fprintf(stderr, "vexa-sim: %s\n", error.c_str());
    return 1;
  }
  ControlServer server;
  if (!server.Start(*link, &error) || !link->Start(&error)) {
    std::fprintf(stderr, "vexa-sim: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& w : link->Warnings()) std::fprintf(stderr, "vexa-sim: warning: %s\n", w.c_str());
  const std::vector<std::string> paths = link->DevicePaths();
  // DevicePaths is indexed from 0 but Adopted takes a 1-based board, hence i + 1.
  for (size_t i = 0; i < paths.size(); ++i)
    std::printf("device %s%s\n", paths[i].c_str(), link->Adopted(static_cast<int>(i + 1)) ? " (adopted)" : "");
  std::printf("vexa-sim: running on %s, cycle %.3g ms, control socket %s (stop with SIGINT or SIGTERM)\n",
              link->Config().folder.c_str(), link->CycleUs() / 1000.0, link->SocketPath().c_str());
  std::fflush(stdout);

  // -1 waits without a timeout; the run ends only on SIGINT or SIGTERM.
  const int sig = platform::WaitStopSignal(-1);
  server.Stop();
  const std::vector<std::string> kept = link->Close();
  link.reset();
  for (const std::string& k : kept) std::printf("vexa-sim: %s\n", k.c_str());
  // "devices removed" when none were kept, "devices kept" when every device was kept, and nothing
  // extra for a mix, whose per-device lines were printed just above.
  std::printf("vexa-sim: stopped by signal %d%s\n", sig,
              kept.empty()                  ? ", devices removed"
              : kept.size() == paths.size() ? ", devices kept"
                                            : "");
  return 0;
}

int ControlCommand(const char* verb, int argc, char** argv) {
  std::vector<std::string> words{verb};
  for (int i = 0; i < argc; ++i) words.emplace_back(argv[i]);
  // The expected count includes the verb itself: status takes 1, get UNIT takes 2, and set or
  // fault UNIT KEY VALUE takes 4, as in set DIO_1 input 0x12.
  const size_t expected = std::strcmp(verb, "status") == 0 ? 1 : std::strcmp(verb, "get") == 0 ? 2 : 4;
  if (words.size() != expected) {
    std::fprintf(stderr,
                 "usage: vexa-sim status\n"
                 "       vexa-sim get UNIT                  (UNIT as in Vexa.ini: DIO_1, ADA_2 ...)\n"
                 "       vexa-sim set UNIT KEY VALUE        (a setting of the unit, as in VexaSim.ini)\n"
                 "       vexa-sim fault UNIT KEY VALUE      (the same, for fault settings)\n");
    return 2;
  }
  // The words go to the running simulator over its socket. A refused command or a missing
  // simulator returns ok false, and its text goes to stderr with exit code 1.
  const ControlReply reply = SendControl(words);
  if (!reply.ok) {
    std::fprintf(stderr, "vexa-sim: %s\n", reply.text.c_str());
    return 1;
  }
  std::fputs(reply.text.c_str(), stdout);
  return 0;
}

int StatusCommand(int argc, char** argv) { return ControlCommand("status", argc, argv); }
int GetCommand(int argc, char** argv) { return ControlCommand("get", argc, argv); }
int SetCommand(int argc, char** argv) { return ControlCommand("set", argc, argv); }
int FaultCommand(int argc, char** argv) { return ControlCommand("fault", argc, argv); }

}  // namespace sim
