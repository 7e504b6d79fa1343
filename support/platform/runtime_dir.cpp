#include "support/platform/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/platform/error.h"

namespace platform {

namespace {

thread_local std::string t_problem;

bool Refuse(const std::string& dir, const char* why, int error) {
  t_problem = "runtime dir " + dir + ": " + why;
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
  t_problem.clear();
  const char* env = std::getenv("VEXA_RUNTIME_DIR");
  std::string dir;
  if (env != nullptr && env[0] != '\0') {
    dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  } else {
    dir = "/dev/shm/vexa-" + std::to_string(static_cast<unsigned long>(geteuid()));
  }
  if (!CheckedDir(dir)) return false;
  out = dir;
  return true;
}

const char* RuntimeDirProblem() { return t_problem.c_str(); }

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
