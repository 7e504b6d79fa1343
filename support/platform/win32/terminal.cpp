#include "support/platform/terminal.h"

#include <io.h>
#include <windows.h>

namespace platform {

// _isatty also says yes for the NUL device (any character device); only a console has a mode.
bool IsTerminal(int fd) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace platform
