/*
 * Holds each thread's last platform error code, zero until set.
 */
#include "support/platform/error.h"

namespace platform {

namespace {
thread_local int t_lastError = 0;
}

int LastErrno() { return t_lastError; }
void SetLastErrno(int error) { t_lastError = error; }

}  // namespace platform
