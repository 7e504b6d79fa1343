// Lifetime of named objects shared by the mapping and semaphore classes (internal).
//
// The contract both systems keep: an object lives while any handle to it is open, in this
// process or another; a process that ends or is killed gives up its handles. An opener that
// finds none (every handle closed, or every holder dead) makes it afresh, zero-filled, and is
// told it created it; later openers share it. Several handles in one process, and threads of
// one process, behave like separate processes. Handles are not inherited by child processes.
// Linux: a file of the runtime folder's obj/ with a header recording type and size, under flock
// (posix/named_object.cpp). Windows: the system's own named kernel objects under the name as
// given (a file mapping without any header), whose lifetime the kernel keeps.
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
// given) runs on its payload, on Linux before any other process can see it. An existing object
// keeps its size: *actualSize reports it (on Windows the whole pages the system maps). Fails
// (LastErrno set) for an invalid name, a refused runtime dir, an object of the other type, or a
// damaged object file.
bool OpenObject(const char* name, ObjectType type, size_t payloadSize, void (*init)(void* payload),
                ObjectHandle& handle, void** payload, size_t* actualSize, bool* created);

void CloseObject(ObjectHandle& handle);

}  // namespace platform::detail
