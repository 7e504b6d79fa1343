// The error of the last failing platform call, kept per thread (the errno of the OS call that
// failed, or an errno-style code the layer chose for bad input).
#pragma once

namespace platform {

int LastErrno();
void SetLastErrno(int error);

}  // namespace platform
