// vexaconfig-check <folder>: reads Vexa.ini of a folder the way VexaConfig does and reports
// the boards, lines and units it finds, and every problem: a file the tool refuses, unit
// sections it skips or would not reach (unit-number gaps), IDs outside a line, units sharing
// an ID, unknown models, board libraries that are not installed, and TimeOutTimes factors
// libVexa does not take as written (negative, or above its cap).
// Exit status: 0 clean, 1 problems found, 2 the file cannot be read.
#include <cstdio>
#include <memory>
#include <string>

#include "config-tool/core/configcheck.h"
#include "config-tool/core/inifiles.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/textfile.h"

using namespace vexacfg;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexaconfig-check <folder>\n");
    return 2;
  }
  auto model = std::make_unique<ConfigModel>();
  std::string error;
  if (!LoadModelTable(*model, ProgramFolder() + kModelTableName, &error))
    std::fprintf(stderr, "warning: %s (model names are not checked)\n", error.c_str());
  const bool haveModels = error.empty();
  model->ClearLayout();
  model->SetOutputFolder(argv[1]);
  const std::string path = model->OutputFolder + kVexaIniName;

  TVexaIniClass ini(path);
  std::string bytes;
  if (!ReadFileBytes(path, bytes, &error)) {
    std::fprintf(stderr, "cannot read: %s\n", error.c_str());
    return 2;
  }
  ini.LoadFromBytes(bytes);

  const TCheckResult result = CheckVexaIni(*model, ini, haveModels, LibraryFolders());
  std::printf("%s\n", path.c_str());
  std::fputs(result.Listing.c_str(), stdout);
  const auto& problems = result.Problems;

  if (problems.empty()) {
    std::printf("no problems\n");
    return 0;
  }
  std::printf("%zu problem(s):\n", problems.size());
  for (const auto& p : problems) std::printf("  %s\n", p.Text.c_str());
  return 1;
}
