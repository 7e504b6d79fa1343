// The unit model table read from a file holding the input: it loads or refuses with a reason,
// and every model list it leaves is usable (never empty; the module list starts with "NEW").
#include <cstddef>
#include <cstdint>
#include <string>

#include "config-tool/core/model.h"
#include "config-tool/core/modeltable.h"
#include "fuzz/fuzz_util.h"

using fuzzutil::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzutil::ScratchFolder() + "/" + vexacfg::kModelTableName;
  fuzzutil::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  static auto* model = new vexacfg::ConfigModel;  // large; kept between runs
  std::string error;
  const bool loaded = vexacfg::LoadModelTable(*model, path, &error);
  Require(loaded || !error.empty(), "a refused table says why");
  for (const auto& list : model->ModelLists) Require(!list.empty(), "every model list has a default model");
  Require(!model->ModuleList.empty() && model->ModuleList.front().TypeName == "NEW",
          "the module list starts with the empty module");
  return 0;
}
