// Lifetime of named objects shared by the mapping and semaphore classes (internal).
//
// An object is the file <runtime>/obj/<name>: a 64-byte header recording the object type and
// payload size, then the payload, mapped shared. Every open handle holds a shared flock on the
// file. Open and close run under an exclusive flock on the namespace lock file, so:
//   - an opener that can take the object's flock exclusively knows nobody holds the object
//     (last handle closed, or every holder died): it rebuilds it zero-filled and initialised,
//     reports created, then keeps a shared lock like every other holder;
//   - the last closer (exclusive lock succeeds before close) removes the file.
// flock belongs to the open file description, so several handles in one process and threads
// of one process behave like separate processes. Every descriptor is close-on-exec.
// On Windows the objects are the system's own named kernel objects under the name as given (a
// file mapping without any header); the kernel gives them this same lifetime.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::detail {

enum class ObjectType : uint32_t { kMapping = 1, kSemaphore = 2 };

struct ObjectHandle {
  intptr_t fd = -1;      // the object file's descriptor (Linux), the mapping HANDLE (Windows)
  void* base = nullptr;  // whole file mapping (header + payload)
  size_t length = 0;
  std::string dir;   // object folder at open time
  std::string path;  // the object file
};

// Opens or creates the object. A fresh object gets `payloadSize` zero bytes and `init` (when
// given) runs on its payload before any other process can see it. An existing object keeps its
// size: *actualSize reports it. Fails (LastErrno set) for an invalid name, a refused runtime
// dir, an object of the other type, or a damaged object file.
bool OpenObject(const char* name, ObjectType type, size_t payloadSize, void (*init)(void* payload),
                ObjectHandle& handle, void** payload, size_t* actualSize, bool* created);

void CloseObject(ObjectHandle& handle);

}  // namespace platform::detail
