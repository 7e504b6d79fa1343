#include "support/platform/error.h"

namespace platform {

namespace {
thread_local int t_lastError = 0;
}

int LastError() { return t_lastError; }
void SetLastError(int error) { t_lastError = error; }

}  // namespace platform
