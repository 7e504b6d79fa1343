/*
 * Reaches libVexa at run time. Presence opens libVexa's log process table as an observer under the
 * table's gate, and VexaGate holds that same gate. VexaLibrary::Load sets VEXA_OBSERVER, loads
 * libVexa and resolves each listed export. BoardLibrary::Bind only finds a board library libVexa
 * already loaded, using the folder Load recorded, so Load must come first.
 */
#include "tools/vexactl/link.h"

#include "support/platform/dynlib.h"
#include "support/platform/environment.h"

namespace vexactl {
namespace {

// Join and VexaGate name the same table, so both work under one gate.
constexpr const char* kVexaTable = "VexaLog.Map";

// Leaves *fn null when the export is absent; callers decide which nulls matter.
template <typename Fn>
void Resolve(void* handle, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(platform::GetProcAddress(handle, name));
}

}  // namespace

bool Presence::Join(std::string* error) {
  ProcGate gate(kVexaTable);
  if (!m_table.Open(kVexaTable, ProcMapFile::Role::kObserver)) {
    *error = "cannot open libVexa's process table (runtime directory refused or every slot taken)";
    return false;
  }
  return true;
}

VexaGate::VexaGate() : m_gate(kVexaTable) {}

bool VexaLibrary::Load(bool observer, std::string* error) {
  // Set before loading because the library reads it as it joins its table; nullptr removes it, so
  // an application load never inherits an observer setting.
  if (!platform::SetEnvironmentValue("VEXA_OBSERVER", observer ? "1" : nullptr)) {
    *error = "cannot set VEXA_OBSERVER";
    return false;
  }
  handle = platform::LoadLibraryByName("Vexa", {"../lib", VEXACTL_INSTALL_LIBDIR_FROM_BIN});
  if (handle == nullptr) {
    *error = std::string("cannot load libVexa: ") + platform::LastLoadError();
    return false;
  }
// Expands once per listed export; Load returns false at the first one missing, naming it.
#define X(name)                                \
  Resolve(handle, #name, &name);               \
  if (name == nullptr) {                       \
    *error = "libVexa does not export " #name; \
    return false;                              \
  }
  VEXACTL_FUNCTIONS(X)
#undef X
  folder = platform::LibraryFolderOf(reinterpret_cast<const void*>(VX_CheckBoard));
  return true;
}

bool BoardLibrary::Bind(const std::string& kind, const std::string& vexaFolder) {
  const std::string path = platform::FindLibraryFile(kind.c_str(), {vexaFolder});
  if (path.empty()) return false;
  handle = platform::LoadedLibrary(path);
  if (handle == nullptr) return false;
  Resolve(handle, "VX_maxline", &VX_maxline);
  Resolve(handle, "VX_read", &VX_read);
  Resolve(handle, "VX_reset", &VX_reset);
  Resolve(handle, "VX_stop", &VX_stop);
  Resolve(handle, "VX_GetSCR", &VX_GetSCR);
  Resolve(handle, "VX_GetSSR", &VX_GetSSR);
  Resolve(handle, "VX_GetC1CR", &VX_GetC1CR);
  Resolve(handle, "VX_GetC2CR", &VX_GetC2CR);
  Resolve(handle, "VX_boardname", &VX_boardname);
  Resolve(handle, "VX_dllname", &VX_dllname);
  Resolve(handle, "VX_version", &VX_version);
  this->path = path;
  // Only these four are required; the register and text exports may stay null.
  return VX_maxline != nullptr && VX_read != nullptr && VX_reset != nullptr && VX_stop != nullptr;
}

}  // namespace vexactl
