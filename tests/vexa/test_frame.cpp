// The library's singletons for tests that link the registry and unit code directly: the same
// objects libVexa's frame holds, brought up by the test in its own working folder instead of by
// a library load.
#include "tests/vexa/test_frame.h"

#include "support/inifile.h"
#include "support/logfile.h"
#include "vexa/brdmng.h"
#include "vexa/frame.h"
#include "vexa/stlmng.h"

namespace {
LogFile g_log;
IniFile g_config;
vexa::VXBrdMng g_boards;
vexa::VXStlMng g_units;
}  // namespace

namespace vexa {
LogFile& Log() { return g_log; }
IniFile& Config() { return g_config; }
VXBrdMng& Boards() { return g_boards; }
VXStlMng& Units() { return g_units; }
int32_t Ready() { return 1; }
bool Inert() { return false; }
}  // namespace vexa

namespace vexatest {

bool OpenFrame() {
  g_config.SetFile("Vexa.ini");
  if (!g_log.Open("VexaLog", "VexaLog.ini", "VexaLog.Map", 0xFFFFFF07u)) return false;
  g_boards.Init();
  g_units.Init();
  return true;
}

void CloseFrame() {
  g_units.DestroyAll();
  g_boards.UnloadAll();
  g_log.Close();
}

}  // namespace vexatest
