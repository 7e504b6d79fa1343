// Library load and unload. The singletons are defined here, in the order they must be built,
// followed by the object whose constructor and destructor run the load and unload sequences:
// C++ constructs objects of one file in order of definition and destroys them in reverse, so the
// sequences always find the singletons alive, whichever way the library is brought down (dlclose
// or process exit). Both sequences run under the gate of the log's process table (procgate.h),
// so joining the table and the first process's line start, and the board libraries' unload
// (which stops the lines in the last process) and leaving the table, are one step each for all
// processes.
#include "vexa/frame.h"

#include <cstdio>

#include "support/inifile.h"
#include "support/logfile.h"
#include "support/platform/environment.h"
#include "support/platform/runtime_dir.h"
#include "support/procgate.h"
#include "vexa/brdmng.h"
#include "vexa/stlmng.h"

namespace {

LogFile g_log;
IniFile g_config;
int32_t g_ready = 0;
vexa::VXBrdMng g_boards;
vexa::VXStlMng g_units;

constexpr uint32_t kBanner = logtype::kFrame | logtype::kEnd;

class LibraryLifetime {
 public:
  LibraryLifetime() {
    g_config.SetFile("Vexa.ini");
    ProcGate gate("VexaLog.Map");
    // The log files go to the current directory, or to the folder VEXA_LOG_DIR names; the log
    // INI stays beside Vexa.ini.
    const char* logDir = platform::EnvironmentValue("VEXA_LOG_DIR");
    char logBase[260];
    const int n = std::snprintf(logBase, sizeof logBase, "%s%sVexaLog", logDir != nullptr ? logDir : "",
                                logDir != nullptr ? "/" : "");
    if (n < 0 || static_cast<size_t>(n) >= sizeof logBase ||
        !g_log.Open(logBase, "VexaLog.ini", "VexaLog.Map", 0xFFFFFF07u)) {
      // dlopen cannot be refused: stay loaded but inert, as a library that never came up. A
      // refused runtime directory, when that is the cause, is named with the reason.
      const char* problem = platform::RuntimeDirProblem();
      std::fprintf(stderr,
                   "libVexa: the log (VexaLog) could not be opened in %s%s or runtime "
                   "directory%s%s%s; the library is inactive: every Open returns 4\n",
                   logDir != nullptr ? "VEXA_LOG_DIR=" : "the current directory", logDir != nullptr ? logDir : "",
                   problem[0] != '\0' ? " (" : "", problem, problem[0] != '\0' ? ")" : "");
      g_log.Close();
      return;
    }
    m_opened = true;
    g_log.Write(kBanner, "---------- Vexa DLL (Vexa.dll) Service Start ----------");
    g_ready = g_boards.Init();
    g_units.Init();
  }

  ~LibraryLifetime() {
    if (!m_opened) return;
    g_units.DestroyAll();
    ProcGate gate("VexaLog.Map");
    g_boards.UnloadAll();
    g_log.Write(kBanner, "---------- Vexa DLL (Vexa.dll) Service Stop -----------");
    g_log.Close();
  }

  bool Active() const { return m_opened; }

 private:
  bool m_opened = false;
};

LibraryLifetime g_lifetime;

}  // namespace

namespace vexa {

LogFile& Log() { return g_log; }
IniFile& Config() { return g_config; }
VXBrdMng& Boards() { return g_boards; }
VXStlMng& Units() { return g_units; }
int32_t Ready() { return g_ready; }
bool Inert() { return !g_lifetime.Active(); }

}  // namespace vexa
