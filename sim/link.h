// The virtual link: the boards of a configuration folder as device files, and a link cycle that
// runs the model of every configured unit on the words of its line.
//
// A line takes part while its control word holds a maximum ID in bits 0..5: SCR (word 704 of
// the line window) on boards of the second-generation link controller, the line control word 0
// on the first generation. Each cycle runs every unit whose IDs all lie at or below it. On the
// second generation, with bits 0..5 clear and an ID in bits 8..13 (single start) only the units
// that hold that ID run. A control word of 0 freezes the line: no unit of it runs, its words keep
// their values.
//
// One Link per runtime directory: Open takes the directory's simulator lock (vexa-sim.lock), so
// a second simulator, in this process or another, is refused instead of fighting over the
// devices. Use:
//
//   std::string error;
//   auto link = sim::Link::Open("/path/to/folder", {}, &error);   // devices exist from here
//   link->RunCycles(5);                          // step by hand (no thread), or
//   link->Start(&error); link->WaitCycles(5, 1000);   // let the cycle thread run
//   link->Set("DIO_1", "input", "0x12", &error);
//
// Every method may be called from any thread; Set, the descriptions and the cycle are serialised.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/sim_config.h"
#include "sim/unit_model.h"

namespace platform {
class LockFile;
class Thread;
}  // namespace platform

namespace sim {

// Words played onto whole lines in place of their unit models (vexa-sim replay). Called from
// the cycle, under the link's lock, once per cycle for every line it covers, before the models
// it keeps run; the models of the other units of such a line never run.
class LineFeed {
 public:
  virtual ~LineFeed() = default;
  virtual bool Covers(int board, int line) const = 0;
  // Whether the unit (its Vexa.ini section) of a covered line keeps running its model; the feed
  // then leaves that unit's words alone. Asked once, as the link opens.
  virtual bool KeepsModel(const std::string& unit) const = 0;
  // One cycle of a covered line: `control` is its control word (SCR) as the master left it.
  virtual void Feed(int board, int line, uint16_t control, LineWords& words) = 0;
};

struct LinkOptions {
  uint32_t cycleUs = 0;      // link cycle; 0: CycleMs of VexaSim.ini, else 1 ms
  bool keepDevices = false;  // leave every device file behind when the link closes
  LineFeed* feed = nullptr;  // lines it covers run only the models it keeps; it outlives the link
};

// Name of the lock and control socket files in the runtime directory.
inline constexpr char kLockFileName[] = "vexa-sim.lock";
inline constexpr char kSocketFileName[] = "vexa-sim.sock";

class Link {
 public:
  // Reads the folder's configuration (see sim_config.h), takes the runtime directory's lock,
  // takes every board's device (Device::Adopt: a device left behind by an earlier simulator is
  // adopted as it is, with its line state, since applications may still be using it; a missing
  // one is created) with the switch its library probes for, attaches to its link record,
  // builds the unit models and applies VexaSim.ini. Null with *error set when any step fails;
  // it closes then as Close() does.
  static std::unique_ptr<Link> Open(const std::string& folder, const LinkOptions& options, std::string* error);
  // Close(), unless done.
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Stops the cycle, detaches from the devices (their links then read as not cycling) and
  // removes each device file that no process maps any more, unless keepDevices; a device still
  // mapped by applications is kept for the next simulator to adopt. Releases the lock. One line
  // per device kept, for the person who stopped the simulator.
  std::vector<std::string> Close();

  // Starts the cycle thread (cycles at absolute deadlines; a late cycle is not made up by a
  // burst). False when it runs already or cannot start.
  bool Start(std::string* error);
  // Stops the cycle thread after its current cycle; nothing when it does not run.
  void Stop();
  bool Running() const;
  // Runs n cycles in the calling thread, as fast as they go; false (nothing run) while the
  // cycle thread runs.
  bool RunCycles(uint64_t n);
  // Waits until n more cycles have completed after the call; false after timeoutMs.
  bool WaitCycles(uint64_t n, int timeoutMs);
  uint64_t Cycles() const;

  // One behaviour setting of a unit (UnitModel::Set; the key is taken in any letter case).
  // Unit names as in Vexa.ini ("DIO_1", any letter case). False with *error when the unit is
  // unknown, not emulated, or the model refuses the setting.
  bool Set(const std::string& unit, const std::string& key, const std::string& value, std::string* error);
  // The unit's place, IDs, words and model description.
  bool DescribeUnit(const std::string& unit, std::string* text, std::string* error) const;
  // Every board, line and unit as a table for a person.
  std::string Describe() const;

  // Words of a unit's line; empty when the unit is unknown or cannot take part.
  std::optional<LineWords> UnitWords(const std::string& unit) const;
  // Words of a line (board and line 1-based); empty when out of range.
  std::optional<LineWords> Line(int board, int line) const;
  // The device of a board (1-based); an empty image when out of range.
  wire::DeviceImage BoardImage(int board) const;

  const SimConfig& Config() const { return m_config; }
  // Problems that do not stop the link (units it cannot emulate, shared IDs ...), one per entry.
  const std::vector<std::string>& Warnings() const { return m_warnings; }
  std::vector<std::string> DevicePaths() const;
  // True when the board's device (1-based) was adopted rather than created.
  bool Adopted(int board) const;
  const std::string& RuntimeDir() const { return m_runtimeDir; }
  std::string SocketPath() const { return m_runtimeDir + "/" + kSocketFileName; }
  uint32_t CycleUs() const { return m_cycleUs; }

 private:
  struct Unit;
  struct LineState;
  Link();
  bool Build(const std::string& folder, const LinkOptions& options, std::string* error);
  // The steps of Build, in order.
  bool TakeLock(std::string* error);
  bool TakeDevices(std::string* error);
  void BuildModels();
  void GroupLines();
  bool ApplySettings(std::string* error);
  void CycleLocked();
  static uint32_t ThreadMain(void* self);
  Unit* FindUnit(const std::string& name) const;
  std::string DescribeUnitLocked(const Unit& unit) const;
  bool SetLocked(Unit& unit, const std::string& key, const std::string& value, std::string* error);
  static void CycleUnit(Unit& unit, LineWords& words);

  SimConfig m_config;
  std::string m_runtimeDir;
  uint32_t m_cycleUs = 1000;
  bool m_keepDevices = false;
  LineFeed* m_feed = nullptr;
  std::unique_ptr<platform::LockFile> m_lock;
  std::vector<std::unique_ptr<Device>> m_devices;  // by board index
  std::vector<std::string> m_devicePaths;          // by board index
  std::vector<bool> m_adopted;                     // by board index
  bool m_closed = false;
  std::vector<std::unique_ptr<Unit>> m_units;  // Vexa.ini order
  std::vector<LineState> m_lines;
  std::vector<std::string> m_warnings;

  // m_mutex guards the models, the line states and m_cycles; the cycle thread holds it for one
  // whole cycle. m_cycled is signalled after every cycle.
  mutable std::mutex m_mutex;
  std::condition_variable m_cycled;
  uint64_t m_cycles = 0;
  std::unique_ptr<platform::Thread> m_thread;
  bool m_stop = false;  // under m_mutex
};

}  // namespace sim
