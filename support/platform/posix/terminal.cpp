/*
 * Tells whether a descriptor refers to a terminal, using isatty.
 */
#include "support/platform/terminal.h"

#include <unistd.h>

namespace platform {

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace platform
