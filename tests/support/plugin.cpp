// A tiny library for the loading tests. Like the system's libraries it keeps a static log that
// its load and unload handlers use.
#include "support/logfile.h"

namespace {

constinit StaticLogFile g_log;

__attribute__((constructor)) void PluginLoad() {
  if (g_log->Open("PluginLog", "PluginLog.ini", "PluginLog.Map", 0xFFFFFF07u))
    g_log->Write(0x104, "---------- Plugin Service Start ----------");
}

__attribute__((destructor)) void PluginUnload() {
  g_log->Write(0x104, "---------- Plugin Service Stop -----------");
  g_log->Close();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int SupportTestPluginAnswer() {
  g_log->Write(0x2002, "answer");
  return 42;
}
