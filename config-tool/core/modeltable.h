// The unit model table ModelTbl.ini (beside the program): the concrete models of every unit
// type and the modules of multi-function units.
#pragma once

#include <string>

#include "config-tool/core/model.h"

namespace vexacfg {

inline constexpr const char* kModelTableName = "ModelTbl.ini";

// Fills model.ModelLists and model.ModuleList from `path` and rebuilds the palette. Lists left
// empty get the placeholder model. When the file is missing or unreadable the lists become
// placeholder-only and false is returned with the reason in `error` (the tool warns and runs).
bool LoadModelTable(ConfigModel& model, const std::string& path, std::string* error = nullptr);

// Folder of the running program, ending in '/' (empty when it cannot be found).
std::string ProgramFolder();

}  // namespace vexacfg
