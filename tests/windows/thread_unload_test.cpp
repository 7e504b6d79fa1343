// A DLL whose unload handler stops its running worker thread: FreeLibrary returns, in a process
// of its own (started by the test program itself), instead of waiting for ever under the
// system's loader lock for a thread that needs that lock to end.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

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

TEST(WinThreadUnload, UnloadingStopsARunningWorkerWithoutHanging) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" unload";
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
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "FreeLibrary did not return";
  EXPECT_EQ(code, 0u);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "unload") return LoadStartUnload();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
