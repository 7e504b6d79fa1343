// Board identity: per board of Vexa.ini its Kind, the library file libVexa loaded for it, the
// library's own name, file name and version texts, and the board-information record the
// driver answers (VX_BoardInfo).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vexactl/config.h"
#include "tools/vexactl/link.h"

namespace vexactl {

struct BoardIdentity {
  BoardConfig config;
  uint32_t check = 0;  // VX_CheckBoard
  std::string libraryFile;
  std::string boardName, dllName, version;  // empty when the library is not reachable
  uint32_t infoResult = 0;                  // VX_BoardInfo
  std::vector<uint32_t> info;               // the record as 32-bit little-endian words
};

std::vector<BoardIdentity> ReadBoardIdentities(const Config& config, const VexaLibrary& vexa,
                                               const std::vector<BoardLibrary>& libraries);

std::string BoardsText(const std::vector<BoardIdentity>& boards);
std::string BoardsJson(const std::string& folder, const std::vector<BoardIdentity>& boards);

}  // namespace vexactl
