// How vexactl reaches the link: whether an application holds libVexa (from libVexa's process
// table, without loading it), libVexa loaded at run time with the exports vexactl calls, and
// the board libraries libVexa loaded, for their read-only exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/vexa.h"
#include "support/logfile.h"
#include "tools/vexactl/config.h"

namespace vexactl {

// A slot of libVexa's log process table held without loading libVexa. The first process to
// load libVexa starts the lines; a process holding a slot is live, so while vexactl holds one,
// libVexa loaded into vexactl is never that first process, even when the application that
// started the lines ends in between.
class Presence {
 public:
  // Under the table's gate: takes a slot and counts the live processes other than this one
  // that hold libVexa (*others). With none, the slot is given back before the gate, so an
  // application loading libVexa right after still finds itself first. False with *error when
  // the table cannot be had.
  bool Join(int* others, std::string* error);
  bool Held() const { return m_table.Slot() >= 0; }
  void Leave() { m_table.Close(); }

 private:
  ProcMapFile m_table;
};

// clang-format off
#define VEXACTL_FUNCTIONS(X)                                                                        \
  X(VX_CheckBoard) X(VX_CheckStatusLED) X(VX_InData) X(VX_OutData)                                  \
  X(VX_DIO_Open) X(VX_DIO_Close) X(VX_DIO_InData) X(VX_DIO_InDataBit) X(VX_DIO_OutData)             \
  X(VX_DIO_OutDataBit) X(VX_DIO_InOData)                                                            \
  X(VX_ADA_Open) X(VX_ADA_Close) X(VX_ADA_InValue) X(VX_ADA_OutValue) X(VX_ADA_GetVersion)          \
  X(VX_ADA_GetFilter) X(VX_ADA_SetFilter)                                                           \
  X(VX_ADAC_Open) X(VX_ADAC_Close) X(VX_ADAC_InValue) X(VX_ADAC_OutValue) X(VX_ADAC_SetFilter)      \
  X(VX_ENC_Open) X(VX_ENC_Close) X(VX_ENC_PutCmd)                                                   \
  X(VX_AXSA_Open) X(VX_AXSA_Close) X(VX_AXSA_PutCmdEx) X(VX_AXSA_GetStatus)                         \
  X(VX_SIO_Open) X(VX_SIO_Close) X(VX_SIO_Config) X(VX_SIO_PutData) X(VX_SIO_GetData)
// clang-format on

// libVexa, loaded when Load is called (which, in the first process, starts the lines).
struct VexaLibrary {
  void* handle = nullptr;
  std::string folder;  // where the loaded file lies
#define X(name) decltype(&::name) name = nullptr;
  VEXACTL_FUNCTIONS(X)
#undef X

  bool Load(std::string* error);
};

#define BOARD_FUNCTION(name, ret, params, set) using name##_fn = ret(*) params;
#include "support/wire/board_functions.def"
#undef BOARD_FUNCTION

// A board library libVexa has loaded, reached for its read-only exports. Never loads a library
// itself, so no board library's load or unload hook runs on vexactl's account.
struct BoardLibrary {
  void* handle = nullptr;
  VX_maxline_fn VX_maxline = nullptr;
  VX_read_fn VX_read = nullptr;
  VX_GetSCR_fn VX_GetSCR = nullptr;    // second generation only
  VX_GetSSR_fn VX_GetSSR = nullptr;    // second generation only
  VX_GetC1CR_fn VX_GetC1CR = nullptr;  // second generation only
  VX_GetC2CR_fn VX_GetC2CR = nullptr;  // second generation only

  // Binds the library of `kind` in libVexa's folder when it is loaded; false otherwise.
  bool Bind(const std::string& kind, const std::string& vexaFolder);
};

}  // namespace vexactl
