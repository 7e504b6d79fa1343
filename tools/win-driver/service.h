// How a Windows program of the tests starts the stand-in board driver: the kernel-driver
// service VexaBoard from vexaboard.sys beside the program, started unless it runs, and the
// folder of the device files it serves. Header only; user mode.
#pragma once

#include <windows.h>

#include <string>

namespace windriver {

inline constexpr wchar_t kService[] = L"VexaBoard";
inline constexpr wchar_t kServiceKey[] = L"System\\CurrentControlSet\\Services\\VexaBoard";

// The driver beside this program.
inline std::wstring DriverFile() {
  wchar_t program[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring path(program, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"vexaboard.sys";
}

// Installs the service if it is not there and starts it if it does not run (with this
// program's driver file); "" or what failed.
inline std::string StartDriver() {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return "OpenSCManager: " + std::to_string(GetLastError());
  const std::wstring file = DriverFile();
  SC_HANDLE service =
      CreateServiceW(manager, kService, kService, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                     SERVICE_ERROR_NORMAL, file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!service && GetLastError() == ERROR_SERVICE_EXISTS) service = OpenServiceW(manager, kService, SERVICE_ALL_ACCESS);
  std::string failure;
  SERVICE_STATUS status{};
  if (!service) {
    failure = "CreateService: " + std::to_string(GetLastError());
  } else if (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_RUNNING) {
    ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, file.c_str(), nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!StartServiceW(service, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
      failure = "StartService: " + std::to_string(GetLastError());
  }
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return failure;
}

// Points the driver at the folder of the device files (a Windows path; '/' becomes '\', which
// the system's own paths need). False when the value cannot be written.
inline bool SetDeviceFolder(std::string folder) {
  for (char& c : folder)
    if (c == '/') c = '\\';
  const std::wstring value(folder.begin(), folder.end());
  return RegSetKeyValueW(HKEY_LOCAL_MACHINE, kServiceKey, L"DeviceFolder", REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace windriver
