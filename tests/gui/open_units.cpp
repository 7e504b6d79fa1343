// Opens units of the configuration in the current folder through libVexa, as an application
// started in that folder would: `open_units LIBVEXA KIND:UNIT...` loads the library (its load
// sequence reads Vexa.ini here), calls VX_<KIND>_Open(UNIT) for every argument, prints
// "KIND UNIT RESULT" per unit, then closes what it opened. Exit 0 when every open returned 0.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using OpenFn = uint32_t (*)(int);

bool ParseUnit(const std::string& arg, std::string& kind, int& unit) {
  const auto colon = arg.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  kind = arg.substr(0, colon);
  for (char c : kind)
    if (c < 'A' || c > 'Z') return false;
  char* end = nullptr;
  const long n = std::strtol(arg.c_str() + colon + 1, &end, 10);
  if (end == arg.c_str() + colon + 1 || *end != '\0' || n < 1 || n > 1024) return false;
  unit = static_cast<int>(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: open_units LIBVEXA KIND:UNIT...\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::fprintf(stderr, "open_units: %s\n", dlerror());
    return 3;
  }
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    std::string kind;
    int unit = 0;
    if (!ParseUnit(argv[i], kind, unit)) {
      std::fprintf(stderr, "open_units: bad unit %s\n", argv[i]);
      ++failures;
      continue;
    }
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, ("VX_" + kind + "_Open").c_str()));
    auto close = reinterpret_cast<OpenFn>(dlsym(lib, ("VX_" + kind + "_Close").c_str()));
    if (open == nullptr || close == nullptr) {
      std::printf("%s %d missing\n", kind.c_str(), unit);
      ++failures;
      continue;
    }
    const uint32_t r = open(unit);
    std::printf("%s %d %u\n", kind.c_str(), unit, static_cast<unsigned>(r));
    if (r != 0)
      ++failures;
    else
      close(unit);
  }
  dlclose(lib);
  return failures == 0 ? 0 : 1;
}
