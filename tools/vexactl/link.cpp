#include "tools/vexactl/link.h"

#include "support/platform/dynlib.h"
#include "support/procgate.h"

namespace vexactl {
namespace {

constexpr const char* kVexaTable = "VexaLog.Map";

template <typename Fn>
void Resolve(void* handle, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(platform::GetProcAddress(handle, name));
}

}  // namespace

bool Presence::Join(int* others, std::string* error) {
  ProcGate gate(kVexaTable);
  if (!m_table.Open(kVexaTable)) {
    *error = "cannot open libVexa's process table (runtime directory refused or every slot taken)";
    return false;
  }
  *others = m_table.LiveCount() - 1;
  if (*others <= 0) m_table.Close();
  return true;
}

bool VexaLibrary::Load(std::string* error) {
  handle = platform::LoadLibraryByName("Vexa", {"../lib", VEXACTL_INSTALL_LIBDIR_FROM_BIN});
  if (handle == nullptr) {
    *error = std::string("cannot load libVexa: ") + platform::LastLoadError();
    return false;
  }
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
  Resolve(handle, "VX_GetSCR", &VX_GetSCR);
  Resolve(handle, "VX_GetSSR", &VX_GetSSR);
  Resolve(handle, "VX_GetC1CR", &VX_GetC1CR);
  Resolve(handle, "VX_GetC2CR", &VX_GetC2CR);
  return VX_maxline != nullptr && VX_read != nullptr;
}

}  // namespace vexactl
