// Runs code against libVexa in a child process: the test program starts itself again, in a
// working folder and with its own VEXA_RUNTIME_DIR, to run one named body that loads libVexa
// from the build tree (so its load sequence runs there) and reports back line by line. Tests
// never load libVexa into the test process itself.
//
// A body is a function registered under its name:
//
//   VEXA_CHILD_BODY(OpenDio) { io.Report(std::to_string(VX(lib, VX_DIO_Open)(1))); }
//   ...
//   VexaChild child(folder, "OpenDio");
//   EXPECT_EQ(child.Next(), "0");
//
// The program's main (vexa_child_main.cpp) runs the body when started with
// `--vexa-child NAME ARGS...`, before GoogleTest. The child's exit code is 0 when its body and
// the unload of libVexa ran through, 128 + the signal when it was killed, and otherwise one of
// the kChild codes below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/vexa.h"
#include "support/platform/dynlib.h"
#include "tests/common/child_process.h"
#include "tests/vexa/vexa_test_util.h"

namespace vexatest {

// Resolves an export of the loaded library by its name, typed as declared in vexa.h.
#define VX(handle, name) reinterpret_cast<decltype(&::name)>(::platform::GetProcAddress((handle), #name))

// Exit codes of a child that did not get to run its body through.
inline constexpr int kChildNoBody = 90;      // no body of that name is registered
inline constexpr int kChildNoLibrary = 91;   // libVexa did not load
inline constexpr int kChildParentGone = 93;  // the parent closed its end while the body waited

// The body's line to its parent: reports go up through stdout, lines from the parent come
// through stdin.
class ChildIo {
 public:
  // Sends one line to the parent.
  void Report(const std::string& line);
  // Blocks until the parent releases the body (VexaChild::Release); ends the process with
  // kChildParentGone when the parent closed its end instead.
  void WaitParent();
  // The next line the parent sent (VexaChild::Send); false when it closed its end.
  bool Request(std::string* line);
};

using ChildBody = void (*)(void* lib, ChildIo& io, const std::vector<std::string>& args);

// Registers body under name; false when the name is taken (the program then refuses to run,
// see ChildMain).
bool RegisterChildBody(const char* name, ChildBody body);

// Defines and registers a body `name(lib, io, args)`: lib is libVexa's handle for VX, io the
// line to the parent, args the arguments given to VexaChild.
#define VEXA_CHILD_BODY(name)                                                                 \
  void name(void* lib, ::vexatest::ChildIo& io, const std::vector<std::string>& args);        \
  [[maybe_unused]] const bool name##Registered = ::vexatest::RegisterChildBody(#name, &name); \
  void name([[maybe_unused]] void* lib, [[maybe_unused]] ::vexatest::ChildIo& io,             \
            [[maybe_unused]] const std::vector<std::string>& args)

// The main of a test program with bodies: runs the body named on the command line and gives
// its exit code, or runs the program's tests.
int ChildMain(int argc, char** argv);

// A child running the body `body` with `args`, its current folder `folder` and its runtime dir
// folder.runtime(); VXTEST_TRACE names trace.txt in the folder (the test board library's trace).
class VexaChild {
 public:
  VexaChild(const TempFolder& folder, const std::string& body, const std::vector<std::string>& args = {});

  // The next line the child reported; "" at end of its output or when none came within 20 s.
  std::string Next() { return m_process->ReadLine(); }

  // The next line if one arrives within ms milliseconds; false when none did. Used only to show
  // that something has NOT happened yet, so the margin can be generous without slowing passes.
  bool NextWithin(int ms, std::string* line) { return m_process->ReadLineWithin(ms, line); }

  // Lets the body go on from its WaitParent.
  void Release() { m_process->Send("go\n"); }
  // Sends a line for the body's Request.
  void Send(const std::string& line) { m_process->Send(line + "\n"); }
  // Closes the child's input: Request gives false, WaitParent ends the child.
  void CloseInput() { m_process->CloseStdin(); }

  long Pid() const { return static_cast<long>(m_process->Pid()); }
  // Ends the child at once (exit code 128 + SIGKILL).
  void Kill() { m_process->KillHard(); }

  // Exit code of the child (see above); -1 when it did not start or was waited for already.
  int Wait() { return m_process->Wait(); }

 private:
  std::unique_ptr<testutil::ChildProcess> m_process;
};

// Runs body in a child and returns every line it reported; *exitStatus: its exit code.
std::string RunInChild(const TempFolder& folder, const std::string& body, int* exitStatus);
std::string RunInChild(const TempFolder& folder, const std::string& body, const std::vector<std::string>& args,
                       int* exitStatus);

// Joins numbers with blanks. The elements of a braced list are evaluated left to right, so
// Nums({Call(&w), w}) shows w as the call left it.
inline std::string Nums(std::initializer_list<long long> values) {
  std::string s;
  for (long long v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
  return s;
}

}  // namespace vexatest
