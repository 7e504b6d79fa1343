#include "support/platform/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/platform/error.h"

namespace platform {

namespace {

// Fixed buffers: a thread_local with a destructor would pin the library in memory.
thread_local char t_problem[768];

// Why a folder cannot serve: an error code and a short text.
struct Verdict {
  int error = 0;
  char why[160] = {};
};

bool Reject(Verdict* v, int error, const char* why) {
  v->error = error;
  std::snprintf(v->why, sizeof v->why, "%s", why);
  return false;
}

bool RejectOwner(Verdict* v, const char* what, uid_t uid) {
  v->error = EPERM;
  std::snprintf(v->why, sizeof v->why, "%sowned by uid %lu", what, static_cast<unsigned long>(uid));
  return false;
}

// True when dir is a directory of this user that group and others cannot write. A symbolic link
// is followed only when followOwnLink is set and the link itself belongs to this user: only then
// did this user choose where it points.
bool Acceptable(const std::string& dir, bool followOwnLink, Verdict* v) {
  const uid_t me = geteuid();
  struct stat st {};
  if (lstat(dir.c_str(), &st) == -1) return Reject(v, errno, std::strerror(errno));
  if (S_ISLNK(st.st_mode)) {
    if (!followOwnLink) return Reject(v, ELOOP, "a symbolic link");
    if (st.st_uid != me) return RejectOwner(v, "a symbolic link ", st.st_uid);
    if (stat(dir.c_str(), &st) == -1) {
      const int e = errno;
      std::snprintf(v->why, sizeof v->why, "a symbolic link to nothing usable: %s", std::strerror(e));
      v->error = e;
      return false;
    }
  }
  if (!S_ISDIR(st.st_mode)) return Reject(v, ENOTDIR, "not a directory");
  if (st.st_uid != me) return RejectOwner(v, "", st.st_uid);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Reject(v, EPERM, "writable by group or others (chmod 700 it)");
  return true;
}

// Creates dir (mode 0700) when missing and checks it with Acceptable.
bool MadeAcceptable(const std::string& dir, bool followOwnLink, Verdict* v) {
  if (mkdir(dir.c_str(), 0700) == -1 && errno != EEXIST) {
    const int e = errno;
    std::snprintf(v->why, sizeof v->why, "cannot create it: %s", std::strerror(e));
    v->error = e;
    return false;
  }
  return Acceptable(dir, followOwnLink, v);
}

// Records the refusal of dir (with a note on a passed-over choice when not empty).
bool Refuse(const std::string& dir, const Verdict& v, const char* note) {
  std::snprintf(t_problem, sizeof t_problem, "runtime directory %s refused: %s%s", dir.c_str(), v.why, note);
  SetLastErrno(v.error);
  return false;
}

std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool Subdir(const char* name, std::string& out) {
  std::string dir;
  if (!RuntimeDir(dir)) return false;
  dir += '/';
  dir += name;
  Verdict v;
  if (!MadeAcceptable(dir, false, &v)) return Refuse(dir, v, "");
  out = dir;
  return true;
}

}  // namespace

bool RuntimeDir(std::string& out) {
  t_problem[0] = '\0';
  Verdict v;
  const char* env = std::getenv("VEXA_RUNTIME_DIR");
  if (env != nullptr && env[0] != '\0') {
    const std::string dir = WithoutTrailingSlashes(env);
    if (!MadeAcceptable(dir, true, &v)) return Refuse(dir, v, "");
    out = dir;
    return true;
  }

  char note[384] = "";
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] != '\0') {
    const std::string base = WithoutTrailingSlashes(xdg);
    Verdict xv;
    if (base[0] != '/') {
      Reject(&xv, EINVAL, "not an absolute path");
    } else if (Acceptable(base, true, &xv)) {
      // The user's own folder: what is inside is the user's to fix, so no fall-back from here.
      const std::string dir = base + "/vexa";
      if (!MadeAcceptable(dir, true, &v)) return Refuse(dir, v, "");
      out = dir;
      return true;
    }
    std::snprintf(note, sizeof note, " ($XDG_RUNTIME_DIR %.120s passed over: %s)", base.c_str(), xv.why);
  }

  // snprintf rather than std::to_string: the latter brings a unique symbol that would stop
  // dlclose from unloading the library that links this code.
  char name[64];
  std::snprintf(name, sizeof name, "/dev/shm/vexa-%lu", static_cast<unsigned long>(geteuid()));
  const std::string dir = name;
  if (!MadeAcceptable(dir, true, &v)) return Refuse(dir, v, note);
  out = dir;
  return true;
}

const char* RuntimeDirProblem() { return t_problem; }

bool ObjectDir(std::string& out) { return Subdir("obj", out); }

bool DeviceDir(std::string& out) { return Subdir("dev", out); }

bool LockDir(std::string& out) { return Subdir("lock", out); }

bool ValidObjectName(std::string_view name) {
  if (name.empty() || name.size() > kMaxObjectName || name == ".") return false;
  if (name.find("..") != std::string_view::npos) return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace platform
