// A DLL whose unload handler stops its running worker thread and waits for the calls inside it,
// in processes of their own (the test program started as "unload" or "exit"): FreeLibrary
// returns instead of waiting for ever under the system's loader lock for a thread that needs
// that lock to end, and the process exit does not wait for calls of threads the system ended
// nor for the named semaphore one of them held.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/common/time_limit.h"

namespace {

constexpr DWORD kUnloadWaitMs = 20000;

// The other process: loads the DLL, starts its worker, unloads it; 0 when all went through.
int LoadStartUnload() {
  HMODULE dll = LoadLibraryW(L"WinThreadDll.dll");
  if (dll == nullptr) return 2;
  auto start = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "StartWorker")));
  if (start == nullptr || start() != 1) return 3;
  Sleep(50);  // the worker is inside its loop
  return FreeLibrary(dll) ? 0 : 4;
}

DWORD WINAPI CallStayInside(void* function) {
  reinterpret_cast<void (*)()>(function)();
  return 0;
}

// The other process: loads the DLL, has a thread of its own call into it, and exits while the
// call is still inside; 0 when the exit went through.
int ExitWhileACallIsInside() {
  HMODULE dll = LoadLibraryW(L"WinThreadDll.dll");
  if (dll == nullptr) return 2;
  auto stay = reinterpret_cast<void*>(GetProcAddress(dll, "StayInside"));
  auto inside = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "CallsInside")));
  if (stay == nullptr || inside == nullptr) return 3;
  if (CreateThread(nullptr, 0, CallStayInside, stay, 0, nullptr) == nullptr) return 4;
  while (inside() == 0) Sleep(1);
  return 0;
}

// Runs the test program as "mode" and gives its exit code, or fails when it does not end.
void RunOther(const wchar_t* mode) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + mode;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  CloseHandle(info.hThread);
  const DWORD waited = WaitForSingleObject(info.hProcess, kUnloadWaitMs);
  if (waited != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the process did not end";
  EXPECT_EQ(code, 0u);
}

TEST(WinThreadUnload, UnloadingStopsARunningWorkerWithoutHanging) { RunOther(L"unload"); }

TEST(WinThreadUnload, ProcessExitWaitsNeitherForCallsNorForLocksOfEndedThreads) { RunOther(L"exit"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "unload") return LoadStartUnload();
  if (argc == 2 && std::string(argv[1]) == "exit") return ExitWhileACallIsInside();
  testing::InitGoogleTest(&argc, argv);
  return testutil::RunAllTestsWithinTimeLimit();
}
