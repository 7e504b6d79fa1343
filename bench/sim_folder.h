// What the benches that measure libVexa against a real `vexa-sim` process share: a fresh folder
// with the configuration, its own runtime directory (VEXA_RUNTIME_DIR) and the simulator
// running on it as a child process; libVexa loaded from that folder; and the report of round
// trips in link cycles. The folder and the simulator go with the object.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace benchlink {

class SimFolder {
 public:
  // /tmp/vexa-<name>-bench-XXXXXX with rt/ as the runtime directory, Vexa.ini and VexaSim.ini.
  SimFolder(const std::string& name, const std::string& vexaIni, const std::string& simIni) {
    std::string pattern = "/tmp/vexa-" + name + "-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    m_root = pattern;
    const std::string runtime = m_root + "/rt";
    if (mkdir(runtime.c_str(), 0700) != 0 || setenv("VEXA_RUNTIME_DIR", runtime.c_str(), 1) != 0) return;
    std::ofstream(m_root + "/Vexa.ini", std::ios::binary) << vexaIni;
    std::ofstream(m_root + "/VexaSim.ini", std::ios::binary) << simIni;
    m_ok = true;
  }
  ~SimFolder() {
    StopSim();
    if (m_lib != nullptr) dlclose(m_lib);
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  SimFolder(const SimFolder&) = delete;
  SimFolder& operator=(const SimFolder&) = delete;

  bool Ok() const { return m_ok; }
  const std::string& Root() const { return m_root; }

  // Starts `vexa-sim run` on the folder at a cycleMs link cycle (its output to /dev/null) and
  // waits up to 2 s until `vexa-sim status` finds it running.
  bool StartSim(int cycleMs) {
    StopSim();
    const std::string cycle = std::to_string(cycleMs);
    std::string program = VEXA_SIM, run = "run", cycleFlag = "--cycle-ms";
    char* argv[] = {program.data(), run.data(), m_root.data(), cycleFlag.data(), const_cast<char*>(cycle.c_str()),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&m_sim, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      m_sim = -1;
      return false;
    }
    for (int i = 0; i < 200; ++i) {
      if (std::system((std::string(VEXA_SIM) + " status > /dev/null 2>&1").c_str()) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void StopSim() {
    if (m_sim <= 0) return;
    kill(m_sim, SIGTERM);
    waitpid(m_sim, nullptr, 0);
    m_sim = -1;
  }

  // libVexa loaded with the folder as the current directory (where it reads Vexa.ini), once.
  void* LoadVexa() {
    if (m_lib == nullptr && chdir(m_root.c_str()) == 0) m_lib = dlopen(VEXA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    return m_lib;
  }
  // An export of the loaded libVexa as the declared function type, or null.
  template <typename Fn>
  Fn Export(const char* name) {
    return m_lib != nullptr ? reinterpret_cast<Fn>(dlsym(m_lib, name)) : nullptr;
  }

 private:
  bool m_ok = false;
  std::string m_root;
  pid_t m_sim = -1;
  void* m_lib = nullptr;
};

// Median and 99th percentile of the samples (ns) in link cycles of cycleMs, as counters.
inline void ReportCycles(benchmark::State& state, std::vector<double>& ns, int cycleMs) {
  if (ns.empty()) return;
  std::sort(ns.begin(), ns.end());
  const double cycleNs = cycleMs * 1e6;
  state.counters["median_cycles"] = ns[ns.size() / 2] / cycleNs;
  state.counters["p99_cycles"] = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)] / cycleNs;
  state.counters["cycle_ms"] = cycleMs;
}

}  // namespace benchlink
