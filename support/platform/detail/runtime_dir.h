// What runtime_dir.cpp shares with the system halves (internal): how a folder is judged and
// refused, and the system's own part of the choice.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// Why a folder cannot serve: an error code and a short text.
struct Verdict {
  int error = 0;
  char why[160] = {};
};

// Fills v with error and why; returns false.
bool Reject(Verdict* v, int error, const char* why);

// Records the refusal of dir as RuntimeDirProblem's line, with `note` (about a choice passed
// over, or "") at its end, and sets LastErrno; returns false.
bool Refuse(const std::string& dir, const Verdict& v, const char* note);

// System half:

// $VEXA_RUNTIME_DIR's value as a folder path of this layer: '/' between names and no trailing
// '/' (a root keeps its own).
std::string FolderPath(const char* value);
// Creates dir when missing and checks it as runtime_dir.h describes; a symbolic link (or
// junction) is followed only when followLink is set. False with v filled.
bool MadeAcceptable(const std::string& dir, bool followLink, Verdict* v);
// The folder chosen when $VEXA_RUNTIME_DIR is not set, created and checked, or false after
// Refuse.
bool DefaultRuntimeDir(std::string& out);
// The characters that separate names in a path.
std::string_view PathSeparators();

}  // namespace platform::detail
