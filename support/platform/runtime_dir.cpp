#include "support/platform/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/platform/error.h"

namespace platform {

namespace {

// A fixed buffer: a thread_local with a destructor would pin the library in memory.
thread_local char t_problem[512];

bool Refuse(const std::string& dir, const char* why, int error) {
  std::snprintf(t_problem, sizeof t_problem, "runtime dir %s: %s", dir.c_str(), why);
  SetLastError(error);
  return false;
}

// Creates dir (mode 0700) when missing and checks that only this user can change it.
bool CheckedDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) == -1 && errno != EEXIST)
    return Refuse(dir, std::strerror(errno), errno);
  struct stat st {};
  if (lstat(dir.c_str(), &st) == -1) return Refuse(dir, std::strerror(errno), errno);
  if (S_ISLNK(st.st_mode)) {
    // A symbolic link the user set up on purpose is followed; the target is checked below.
    if (stat(dir.c_str(), &st) == -1) return Refuse(dir, std::strerror(errno), errno);
  }
  if (!S_ISDIR(st.st_mode)) return Refuse(dir, "not a directory", ENOTDIR);
  if (st.st_uid != geteuid()) return Refuse(dir, "owned by another user", EPERM);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Refuse(dir, "writable by group or others (chmod 700 it)", EPERM);
  return true;
}

}  // namespace

bool RuntimeDir(std::string& out) {
  t_problem[0] = '\0';
  const char* env = std::getenv("VEXA_RUNTIME_DIR");
  std::string dir;
  if (env != nullptr && env[0] != '\0') {
    dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  } else {
    // snprintf rather than std::to_string: the latter brings a unique symbol that would stop
    // dlclose from unloading the library that links this code.
    char name[64];
    std::snprintf(name, sizeof name, "/dev/shm/vexa-%lu", static_cast<unsigned long>(geteuid()));
    dir = name;
  }
  if (!CheckedDir(dir)) return false;
  out = dir;
  return true;
}

const char* RuntimeDirProblem() { return t_problem; }

bool ObjectDir(std::string& out) {
  std::string dir;
  if (!RuntimeDir(dir)) return false;
  dir += "/obj";
  if (!CheckedDir(dir)) return false;
  out = dir;
  return true;
}

bool ValidObjectName(std::string_view name) {
  if (name.empty() || name.size() > kMaxObjectName || name == ".") return false;
  if (name.find("..") != std::string_view::npos) return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace platform
