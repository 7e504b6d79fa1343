// The rules of vexaconfig-check, shared by the checker (on a folder's Vexa.ini) and the
// windows (on the image a save of the open document would write).
#pragma once

#include <string>
#include <vector>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/model.h"

namespace vexacfg {

// One problem: its text as the checker prints it, and where it lies.
struct TCheckProblem {
  std::string Text;
  std::string File;     // the file's name without its folder
  std::string Section;  // the section it is about; empty for the file as a whole
  // The slot it leads to (0-based board row, line, slot), -1 where there is none.
  int Board = -1;
  int Line = -1;
  int Slot = -1;
  // About this computer (a board library not installed), not about what the files say.
  bool OfComputer = false;
};

struct TCheckResult {
  std::vector<TCheckProblem> Problems;  // in the checker's order
  std::string Listing;                  // the boards, lines and units, as the checker prints them
};

// Checks the Vexa.ini image `ini`: TimeOutTimes factors, what the reader refuses or skips
// (LoadVexaIniImage's notes; those about the model lists only when `haveModels`), board
// libraries not found in `libraryFolders`, unit sections never reached. `model` (with its
// model lists) is loaded from the image on the way.
TCheckResult CheckVexaIni(ConfigModel& model, const TVexaIniClass& ini, bool haveModels,
                          const std::vector<std::string>& libraryFolders);

// Folders where a board library named in Vexa.ini may be found, in the order they are
// searched: the lib folder beside the program's folder, the program's folder, then the
// dynamic loader's folders.
std::vector<std::string> LibraryFolders();

}  // namespace vexacfg
