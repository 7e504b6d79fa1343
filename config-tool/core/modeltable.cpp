/*
 * Reads the unit model table INI into the config model: each section Model_0 up to the declared
 * count becomes a record filed under its unit type, and KSM-series entries also add a module
 * record. A missing or unloadable file returns false with the reason, after ResetModelLists has
 * run. On success every empty list gets the placeholder model and the palette is rebuilt, so each
 * list has a front entry. ProgramFolder finds the executable's folder through /proc/self/exe.
 */
#include "config-tool/core/modeltable.h"

#include <filesystem>
#include <system_error>

#include "config-tool/core/memini.h"

namespace vexacfg {

// The table declares its own section count; sections are looked up by name, so a huge count
// costs only lookups, but it is bounded to keep a corrupt file from stalling the tool.
constexpr int kMaxModelSections = 100000;

bool LoadModelTable(ConfigModel& m, const std::string& path, std::string* error) {
  m.ResetModelLists();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (error) *error = path + ": no such file; only placeholder models are available";
    return false;
  }
  MemIniFile ini(path);
  if (!ini.Load(error)) {
    if (error) *error += "; only placeholder models are available";
    return false;
  }

  for (auto& list : m.ModelLists) list.clear();
  int count = ini.ReadInteger("Config", "UnitCount", 1);
  // A negative count runs no iterations, and a missing key reads only Model_0.
  if (count > kMaxModelSections) count = kMaxModelSections;
  for (int i = 0; i < count; ++i) {
    const std::string sec = "Model_" + std::to_string(i);
    TUnitTypeInfoRec r;
    r.Type = ini.ReadString(sec, "Type", "NON");
    const int t = FindUnitType(r.Type);
    if (t < 0) continue;
    r.Model = ini.ReadString(sec, "Model", "--");
    r.Name = ini.ReadString(sec, "Name", "--");
    r.Code = ini.ReadInteger(sec, "Code", 0);
    r.Id = ini.ReadInteger(sec, "Id", 0);
    r.Ch = ini.ReadInteger(sec, "Ch", 0);
    r.Board = ini.ReadInteger(sec, "Board", 0);
    r.Series = ini.ReadString(sec, "Series", "");
    if (r.Series == "KSM" && r.Model != "KSMQ52* + KSMQ06*") {
      // Computed in 64 bits so Id times Ch cannot overflow int, then clamped to 0..1000: Id 40
      // with Ch 30 gives 1000.
      const long long ids = static_cast<long long>(r.Id) * r.Ch;
      m.ModuleList.push_back(TModuleRec{r.Type, r.Model, ids > 1000 ? 1000 : (ids < 0 ? 0 : static_cast<int>(ids))});
    }
    m.ModelLists[t].push_back(std::move(r));
  }
  for (auto& list : m.ModelLists)
    if (list.empty()) list.push_back(PlaceholderModel());
  m.BuildPalette();
  return true;
}

std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  std::string folder = exe.parent_path().string();
  // The trailing '/' lets a file name be appended directly.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace vexacfg
