/*
 * Finds the runtime folder and its obj, dev and lock subfolders, checking each with
 * detail::MadeAcceptable before handing out its path. RuntimeDir clears this thread's problem
 * message, then takes the folder from VEXA_RUNTIME_DIR or, when that is unset, from
 * detail::DefaultRuntimeDir. Subdir calls RuntimeDir first, so a refused parent stops the call
 * before the child is checked. Refuse writes the message and LastErrno together, so a caller that
 * gets false can read both.
 */
#include "support/platform/runtime_dir.h"

#include <cstdio>

#include "support/platform/detail/runtime_dir.h"
#include "support/platform/environment.h"
#include "support/platform/error.h"

namespace platform {

namespace {

// Fixed buffers: a thread_local with a destructor would pin the library in memory.
thread_local char t_problem[768];

bool Subdir(const char* name, std::string& out) {
  std::string dir;
  if (!RuntimeDir(dir)) return false;
  dir += '/';
  dir += name;
  detail::Verdict v;
  // The subfolder is checked with false where an explicit $VEXA_RUNTIME_DIR gets true, and out is
  // left untouched on refusal.
  if (!detail::MadeAcceptable(dir, false, &v)) return detail::Refuse(dir, v, "");
  out = dir;
  return true;
}

}  // namespace

namespace detail {

bool Reject(Verdict* v, int error, const char* why) {
  v->error = error;
  // The "%s" format cuts a long reason to fit v->why and still ends it with a NUL.
  std::snprintf(v->why, sizeof v->why, "%s", why);
  return false;
}

bool Refuse(const std::string& dir, const Verdict& v, const char* note) {
  // The note follows the reason directly, and the whole line is cut to the 768-byte buffer.
  std::snprintf(t_problem, sizeof t_problem, "runtime directory %s refused: %s%s", dir.c_str(), v.why, note);
  SetLastErrno(v.error);
  return false;
}

}  // namespace detail

bool RuntimeDir(std::string& out) {
  // Cleared first so RuntimeDirProblem gives "" after a success; Subdir's inner call also clears
  // it before its own check.
  t_problem[0] = '\0';
  const char* env = EnvironmentValue("VEXA_RUNTIME_DIR");
  if (env == nullptr) return detail::DefaultRuntimeDir(out);
  // An explicit choice is never replaced by another folder.
  const std::string dir = detail::FolderPath(env);
  detail::Verdict v;
  if (!detail::MadeAcceptable(dir, true, &v)) return detail::Refuse(dir, v, "");
  out = dir;
  return true;
}

const char* RuntimeDirProblem() { return t_problem; }

bool ObjectDir(std::string& out) { return Subdir("obj", out); }

bool DeviceDir(std::string& out) { return Subdir("dev", out); }

bool LockDir(std::string& out) { return Subdir("lock", out); }

bool ValidObjectName(std::string_view name) {
  // A name like "a..b" is also rejected by the search below, not only "..".
  if (name.empty() || name.size() > kMaxObjectName || name == ".") return false;
  if (name.find("..") != std::string_view::npos) return false;
  // The separator set comes from detail, so it differs by platform.
  return name.find_first_of(detail::PathSeparators()) == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace platform
