/*
 * Implements the child-process harness. Bodies register by name during static initialisation.
 * ChildMain either runs the named body when given --vexa-child NAME ARGS, or runs the GoogleTest
 * suite. VexaChild restarts the program itself with those arguments inside a TempFolder. In the
 * child, RunLoaded loads libVexa, hands the body a ChildIo over stdout and stdin, then unloads the
 * library. RunInChild gathers reported lines until none arrives within kOutputWaitMs and then
 * waits for the exit code.
 */
#include "tests/vexa/vexa_child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/time_limit.h"

namespace vexatest {

namespace {

struct Registry {
  std::vector<std::pair<std::string, ChildBody>> bodies;
  // Only the last duplicate name is kept. Its presence alone makes ChildMain refuse to run.
  std::string duplicate;  // a name registered twice
};

// Built on first use: bodies register during static initialisation, in no set order.
Registry& Bodies() {
  static Registry registry;
  return registry;
}

// A linear search that returns the first match, or nullptr when no body has that name.
ChildBody Find(const std::string& name) {
  for (const auto& [n, body] : Bodies().bodies)
    if (n == name) return body;
  return nullptr;
}

// libVexa of the build tree: VEXA_LIB_NAME in the test program's folder, or in VEXA_LIB_FOLDER
// relative to it (set by the suite's CMakeLists).
void* LoadVexa() {
  std::vector<std::string> folders;
  // An empty VEXA_LIB_FOLDER adds no folder, leaving only the program's own folder to search.
  if (*VEXA_LIB_FOLDER != '\0') folders.push_back(VEXA_LIB_FOLDER);
  void* lib = platform::LoadLibraryByName(VEXA_LIB_NAME, folders);
  if (lib == nullptr) std::fprintf(stderr, "vexa child: %s\n", platform::LastLoadError());
  return lib;
}

// Runs body against a freshly loaded libVexa, then unloads it: the process's exit code.
int RunLoaded(ChildBody body, const std::vector<std::string>& args) {
  void* lib = LoadVexa();
  if (lib == nullptr) return kChildNoLibrary;
  ChildIo io;
  body(lib, io, args);
  platform::FreeLibrary(lib);
  // Report already flushes. This flush also delivers anything the body printed to stdout by other
  // means before the process exits.
  std::fflush(stdout);
  return 0;
}

std::string Collect(VexaChild& child, int* exitStatus) {
  std::string all, line;
  while (child.NextWithin(testutil::kOutputWaitMs, &line)) all += line + "\n";
  *exitStatus = child.Wait();
  return all;
}

testutil::ChildSetup SetupOf(const TempFolder& folder) {
  // The child gets its own runtime dir and a trace path inside the folder for the test board
  // library.
  return {folder.path(), {{"VEXA_RUNTIME_DIR", folder.runtime()}, {"VXTEST_TRACE", folder.path() + "/trace.txt"}}};
}

}  // namespace

void ChildIo::Report(const std::string& line) {
  const std::string text = line + "\n";
  // A failed write or flush means the parent's end is gone. _Exit ends the process at once without
  // unloading libVexa or running static destructors.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    std::_Exit(kChildParentGone);
}

void ChildIo::WaitParent() {
  std::string line;
  if (!Request(&line)) std::_Exit(kChildParentGone);
}

bool ChildIo::Request(std::string* line) {
  line->clear();
  char buf[512];
  // Lines longer than 511 characters arrive in pieces and are joined until the newline. A last
  // line with no newline before end of input gives false.
  while (std::fgets(buf, sizeof buf, stdin) != nullptr) {
    *line += buf;
    if (line->back() == '\n') {
      line->pop_back();
      // Strips a trailing CR so CRLF lines read the same as LF lines.
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
  }
  return false;
}

bool RegisterChildBody(const char* name, ChildBody body) {
  // Registration runs before main, so it cannot fail the program here. The name is recorded and
  // ChildMain refuses later.
  if (Find(name) != nullptr) {
    Bodies().duplicate = name;
    return false;
  }
  Bodies().bodies.emplace_back(name, body);
  return true;
}

int ChildMain(int argc, char** argv) {
  if (!Bodies().duplicate.empty()) {
    std::fprintf(stderr, "two child bodies are named %s\n", Bodies().duplicate.c_str());
    return 1;
  }
  // Fewer than three arguments, or a different first argument, means a normal test run.
  if (argc >= 3 && std::strcmp(argv[1], "--vexa-child") == 0) {
    const ChildBody body = Find(argv[2]);
    if (body == nullptr) {
      std::fprintf(stderr, "vexa child: no body named %s\n", argv[2]);
      return kChildNoBody;
    }
    return RunLoaded(body, std::vector<std::string>(argv + 3, argv + argc));
  }
  testing::InitGoogleTest(&argc, argv);
  return testutil::RunAllTestsWithinTimeLimit();
}

VexaChild::VexaChild(const TempFolder& folder, const std::string& body, const std::vector<std::string>& args) {
  // This argument order is the one ChildMain parses: the flag, the body name, then the body's
  // args.
  std::vector<std::string> argv{"--vexa-child", body};
  argv.insert(argv.end(), args.begin(), args.end());
  m_process = std::make_unique<testutil::ChildProcess>(testutil::OwnProgram(), argv, SetupOf(folder));
}

std::string RunInChild(const TempFolder& folder, const std::string& body, int* exitStatus) {
  return RunInChild(folder, body, {}, exitStatus);
}

std::string RunInChild(const TempFolder& folder, const std::string& body, const std::vector<std::string>& args,
                       int* exitStatus) {
  VexaChild child(folder, body, args);
  return Collect(child, exitStatus);
}

}  // namespace vexatest
