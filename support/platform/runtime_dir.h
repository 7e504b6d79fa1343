// The folder that holds this user's named objects (the object namespace) and virtual devices.
//
// Which folder, the first that applies:
//   1. $VEXA_RUNTIME_DIR when set and not empty. An explicit choice is never replaced: when it is
//      refused, the caller fails.
//   Linux:
//   2. $XDG_RUNTIME_DIR/vexa when $XDG_RUNTIME_DIR is an absolute path to a directory that this
//      user owns and group and others cannot write (the per-user folder of a login session).
//      Only its owner can make entries in it, so no other user can take the name first. A
//      $XDG_RUNTIME_DIR that fails these checks is passed over (its reason is kept with a
//      refusal of the next choice).
//   3. /dev/shm/vexa-<uid>. /dev/shm is shared and sticky: another local user can create this
//      name first, and its owner can then neither use nor remove it. That is refused, not
//      worked around; a login session with $XDG_RUNTIME_DIR is not exposed to it.
//   Windows:
//   2. "vexa" in the user's temporary folder (GetTempPath, closed to other users by its
//      permissions; see support/README.md).
// Processes meet only when they choose the same folder: on Linux a process started without
// $XDG_RUNTIME_DIR (a system service, a cron job) next to a login session chooses another one.
// Set VEXA_RUNTIME_DIR for both to share one.
//
// The chosen folder is created when missing (its parent must exist) and refused when it is not a
// directory or another user could plant or remove entries in it that this user's processes
// trust. A symbolic link (or junction) as the folder is followed only where this user chose it.
// Linux: created with mode 0700; refused when owned by another user or writable by group or
// others; a symbolic link is followed only when the link itself belongs to this user (a link
// that another user planted in /dev/shm is refused), and its target is then checked as above.
// Windows: a symbolic link or junction is followed only as an explicit $VEXA_RUNTIME_DIR.
//
// Layout: <runtime>/obj/<name> named objects (Linux; Windows' are the system's own),
// <runtime>/obj.lock the namespace lock, <runtime>/dev/<NAME> virtual board devices,
// <runtime>/lock/ the locks of profile (INI) writes (profile.h), <runtime>/vexa-sim.lock and
// vexa-sim.sock of the link simulator. obj/, dev/ and lock/ are checked like the folder itself
// and must be real directories, never symbolic links. The files inside are opened without
// following symbolic links.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// False with LastErrno set and RuntimeDirProblem() telling why when the folder is refused or
// cannot be created.
bool RuntimeDir(std::string& out);

// One line naming the folder refused by the last RuntimeDir, ObjectDir or DeviceDir call of this
// thread and the reason, for example "runtime directory /dev/shm/vexa-1000 refused: owned by
// uid 1001"; "" when that call succeeded.
const char* RuntimeDirProblem();

// The folder of named objects inside the runtime dir, created and checked as described above.
bool ObjectDir(std::string& out);

// The folder of virtual board devices inside the runtime dir, created and checked like ObjectDir.
bool DeviceDir(std::string& out);

// The folder of the profile writers' lock files inside the runtime dir, created and checked like
// ObjectDir.
bool LockDir(std::string& out);

// Longest object name accepted (a file name in the object folder).
constexpr size_t kMaxObjectName = 255;

// Rejects empty names, ".", names containing '/' (on Windows also '\'), ".." or NUL, and names
// longer than kMaxObjectName.
bool ValidObjectName(std::string_view name);

}  // namespace platform
