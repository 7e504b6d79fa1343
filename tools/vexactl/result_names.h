// The VX_ERR_* name of a result code of include/vexa.h; codes a board library passes through
// have no name there.
#pragma once

#include <cstdint>

namespace vexactl {

inline const char* ResultName(uint32_t code) {
  switch (code) {
    case 0:
      return "VX_OK";
    case 1:
      return "VX_ERR_ALREADY_OPEN";
    case 2:
      return "VX_ERR_NOT_OPEN";
    case 3:
      return "VX_ERR_RANGE";
    case 4:
      return "VX_ERR_NOT_READY";
    case 5:
      return "VX_ERR_THREAD";
    case 6:
      return "VX_ERR_CREATE";
    case 7:
      return "VX_ERR_MAP";
    case 9:
      return "VX_ERR_NO_UNIT";
    case 13:
      return "VX_ERR_NOT_LCX20";
    case 16:
      return "VX_ERR_UNIT_ERROR";
    case 17:
      return "VX_ERR_TIMEOUT";
    case 32:
      return "VX_ERR_PAIR_CODE";
    case 33:
      return "VX_ERR_DATA_MISMATCH";
    case 34:
      return "VX_ERR_STATUS_MISMATCH";
    case 48:
      return "VX_ERR_FIFO";
    case 256:
      return "VX_ERR_NOT_LOADED";
    default:
      return nullptr;
  }
}

}  // namespace vexactl
