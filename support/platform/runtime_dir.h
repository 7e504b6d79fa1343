// The folder that holds this user's named objects (the object namespace) and virtual devices.
//
// $VEXA_RUNTIME_DIR, or /dev/shm/vexa-<uid> when unset or empty. The folder is created with
// mode 0700 when missing (its parent must exist). It is refused when it is not a directory,
// is owned by another user, or is writable by group or others: another user could then plant
// or remove objects that this user's processes trust.
//
// Layout: <runtime>/obj/<name> named objects, <runtime>/obj.lock the namespace lock,
// <runtime>/dev/<NAME> virtual board devices.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// False with LastError set and RuntimeDirProblem() telling why when the folder is refused or
// cannot be created.
bool RuntimeDir(std::string& out);

// One line explaining the last refusal of RuntimeDir in this thread ("" when none).
const char* RuntimeDirProblem();

// The folder of named objects inside the runtime dir, created like it.
bool ObjectDir(std::string& out);

// Longest object name accepted (a file name in the object folder).
constexpr size_t kMaxObjectName = 255;

// Rejects empty names, ".", names containing '/', ".." or NUL, and names longer than
// kMaxObjectName.
bool ValidObjectName(std::string_view name);

}  // namespace platform
