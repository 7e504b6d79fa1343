// How vexactl reaches the link: whether an application holds libVexa (from libVexa's process
// table, without loading it), libVexa loaded at run time with the exports vexactl calls, and
// the board libraries libVexa loaded, for their read-only exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/vexa.h"
#include "support/logfile.h"
#include "support/procgate.h"
#include "tools/vexactl/config.h"

namespace vexactl {

// libVexa's log process table ("VexaLog.Map"), held with an observer's slot and without loading
// libVexa: it tells whether a live application holds libVexa. Observers never count there, so
// neither this slot nor vexactl's own libVexa, loaded as an observer, is ever taken for one.
class Presence {
 public:
  // Takes the slot under the table's gate. False with *error when the table cannot be had.
  bool Join(std::string* error);
  bool Held() const { return m_table.Slot() >= 0; }
  // Live applications holding libVexa (vexactl itself with --start, once it has loaded it).
  int Applications() const { return m_table.LiveApplications(); }
  void Leave() { m_table.Close(); }

 private:
  ProcMapFile m_table;
};

// The gate of libVexa's process table: held, no application loads or unloads libVexa (so none
// starts or stops the lines). libVexa takes it itself while it loads and unloads: never hold it
// across loading or freeing libVexa.
class VexaGate {
 public:
  VexaGate();

 private:
  ProcGate m_gate;
};

// clang-format off
#define VEXACTL_FUNCTIONS(X)                                                                        \
  X(VX_CheckBoard) X(VX_CheckStatusLED) X(VX_InData) X(VX_OutData) X(VX_BoardInfo)                  \
  X(VX_DIO_Open) X(VX_DIO_Close) X(VX_DIO_InData) X(VX_DIO_InDataBit) X(VX_DIO_OutData)             \
  X(VX_DIO_OutDataBit) X(VX_DIO_InOData)                                                            \
  X(VX_ADA_Open) X(VX_ADA_Close) X(VX_ADA_InValue) X(VX_ADA_OutValue) X(VX_ADA_GetVersion)          \
  X(VX_ADA_GetFilter) X(VX_ADA_SetFilter)                                                           \
  X(VX_ADAC_Open) X(VX_ADAC_Close) X(VX_ADAC_InValue) X(VX_ADAC_OutValue) X(VX_ADAC_SetFilter)      \
  X(VX_ENC_Open) X(VX_ENC_Close) X(VX_ENC_PutCmd)                                                   \
  X(VX_AXSA_Open) X(VX_AXSA_Close) X(VX_AXSA_PutCmdEx) X(VX_AXSA_GetStatus)                         \
  X(VX_SIO_Open) X(VX_SIO_Close) X(VX_SIO_Config) X(VX_SIO_PutData) X(VX_SIO_GetData)
// clang-format on

// libVexa, loaded when Load is called.
struct VexaLibrary {
  void* handle = nullptr;
  std::string folder;  // where the loaded file lies
#define X(name) decltype(&::name) name = nullptr;
  VEXACTL_FUNCTIONS(X)
#undef X

  // Loads libVexa as an observer (VEXA_OBSERVER=1 in this process's environment, read by every
  // library's log as it joins its process table: it never starts the lines, never keeps them
  // started and never stops them) or as an application (the variable removed: the first
  // application starts the lines, the last one stops them).
  bool Load(bool observer, std::string* error);
};

#define BOARD_FUNCTION(name, ret, params, set) using name##_fn = ret(*) params;
#include "support/wire/board_functions.def"
#undef BOARD_FUNCTION

// A board library libVexa has loaded, reached for its read-only exports and for stopping its
// lines (stop). Never loads a library itself, so no board library's load or unload hook runs on
// vexactl's account.
struct BoardLibrary {
  void* handle = nullptr;
  VX_maxline_fn VX_maxline = nullptr;
  VX_read_fn VX_read = nullptr;
  VX_reset_fn VX_reset = nullptr;
  VX_stop_fn VX_stop = nullptr;
  VX_GetSCR_fn VX_GetSCR = nullptr;    // second generation only
  VX_GetSSR_fn VX_GetSSR = nullptr;    // second generation only
  VX_GetC1CR_fn VX_GetC1CR = nullptr;  // second generation only
  VX_GetC2CR_fn VX_GetC2CR = nullptr;  // second generation only
  std::string path;                    // the library file
  // The library's own texts (a fixed text copied with its NUL; no board access).
  VX_boardname_fn VX_boardname = nullptr;
  VX_dllname_fn VX_dllname = nullptr;
  VX_version_fn VX_version = nullptr;

  // Binds the library of `kind` in libVexa's folder when it is loaded; false otherwise.
  bool Bind(const std::string& kind, const std::string& vexaFolder);
};

}  // namespace vexactl
