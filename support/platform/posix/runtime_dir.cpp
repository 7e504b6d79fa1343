#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/platform/detail/runtime_dir.h"
#include "support/platform/environment.h"

namespace platform::detail {

namespace {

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

std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string FolderPath(const char* value) { return WithoutTrailingSlashes(value); }

bool MadeAcceptable(const std::string& dir, bool followOwnLink, Verdict* v) {
  if (mkdir(dir.c_str(), 0700) == -1 && errno != EEXIST) {
    const int e = errno;
    std::snprintf(v->why, sizeof v->why, "cannot create it: %s", std::strerror(e));
    v->error = e;
    return false;
  }
  return Acceptable(dir, followOwnLink, v);
}

// $XDG_RUNTIME_DIR/vexa when $XDG_RUNTIME_DIR qualifies, else /dev/shm/vexa-<uid>.
bool DefaultRuntimeDir(std::string& out) {
  Verdict v;
  char note[384] = "";
  const char* xdg = EnvironmentValue("XDG_RUNTIME_DIR");
  if (xdg != nullptr) {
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

std::string_view PathSeparators() { return "/"; }

}  // namespace platform::detail
