// The tool opening a configuration folder: the input is Vexa.ini, then a NUL, then the board
// library INI VX20Mst.ini (the one the sample uses; saving reads and updates it). A folder the
// tool opens it can save, and what it saved it opens again and saves to the same bytes: once
// written by the tool, a configuration is stable under open and save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/memini.h"
#include "config-tool/core/model.h"
#include "config-tool/core/modeltable.h"
#include "fuzz/fuzz_util.h"

using fuzzutil::Require;

namespace {

// A model with the shipped unit model table, so model names are looked up as in the tool.
const vexacfg::ConfigModel& Prototype() {
  static const vexacfg::ConfigModel model = [] {
    vexacfg::ConfigModel m;
    std::string error;
    if (!vexacfg::LoadModelTable(m, VEXA_MODEL_TABLE, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return m;
  }();
  return model;
}

std::string ReadBack(const std::string& path) {
  std::string bytes;
  std::string error;
  if (!vexacfg::ReadFileBytes(path, bytes, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::abort();
  }
  return bytes;
}

// Opens the folder and saves it again; false when the tool refuses to open it.
bool OpenAndSave(const std::string& folder) {
  auto m = std::make_unique<vexacfg::ConfigModel>(Prototype());
  m->SetOutputFolder(folder);
  std::string error;
  std::vector<std::string> notes;
  if (!vexacfg::LoadVexaIni(*m, &error, &notes)) return false;
  m->TakeOverBoards();
  const bool saved = vexacfg::SaveVexaIni(*m, nullptr, &error);
  if (!saved) std::fprintf(stderr, "save failed: %s\n", error.c_str());
  Require(saved, "a folder the tool opens it can save");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto files = fuzzutil::SplitAtNul(data, size);
  const std::string folder = fuzzutil::ScratchFolder() + "/vexaini/";
  std::filesystem::create_directories(folder);
  fuzzutil::WriteFile(folder + vexacfg::kVexaIniName, files.first);
  fuzzutil::WriteFile(folder + "VX20Mst.ini", files.second);

  if (!OpenAndSave(folder)) return 0;
  const std::string vexaIni = ReadBack(folder + vexacfg::kVexaIniName);
  const std::string boardIni = ReadBack(folder + "VX20Mst.ini");
  Require(OpenAndSave(folder), "the tool opens what it saved");
  const std::string vexaIni2 = ReadBack(folder + vexacfg::kVexaIniName);
  const std::string boardIni2 = ReadBack(folder + "VX20Mst.ini");
  if (vexaIni != vexaIni2)
    std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", vexaIni.c_str(), vexaIni2.c_str());
  Require(vexaIni == vexaIni2, "Vexa.ini saved, opened and saved again is unchanged");
  Require(boardIni == boardIni2, "the board INI saved, opened and saved again is unchanged");
  return 0;
}
