// Whether an output goes to a terminal, for programs that redraw a screen only there.
#pragma once

namespace platform {

// True when the C runtime descriptor `fd` (1 for standard output) is a terminal (a console on
// Windows); false for a file, a pipe, a null device or a descriptor that is not open.
bool IsTerminal(int fd);

}  // namespace platform
