// Child processes for tests: a program started with pipes to its stdin and from its output,
// optionally in another folder and with variables of its environment changed, read line by line
// or until a text appears (each wait bounded), waited for, signalled or killed; and a piece of
// code run in a forked child with a time limit. A child still running when its object goes is
// killed and reaped.
//
// On Windows a child is started with CreateProcess and "signalled" with TerminateProcess: it
// ends at once with the exit code 128 + the signal number, so tests read the same codes on
// both systems. There is no fork there, hence no ExitCodeWithin20s.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/live_children.h"

#ifdef _WIN32
// The signals the tests end children with; Windows' C runtime knows only SIGINT and SIGTERM.
#ifndef SIGKILL
#define SIGKILL 9
#endif
#else
extern char** environ;
#endif

namespace testutil {

// How long one wait for output may take before it gives up.
inline constexpr int kOutputWaitMs = 20000;
// How long Wait waits for a child to end before it kills it (and says so): a child that hangs
// fails its test instead of holding it.
inline constexpr int kChildEndWaitMs = 60000;

inline void ReportNotEnded(long pid) {
  std::fprintf(stderr, "child process %ld did not end within %d s: killed\n", pid, kChildEndWaitMs / 1000);
}

// How a child starts: its current folder ("" for the test's own) and variables set in the
// environment it inherits (an empty value removes the variable).
struct ChildSetup {
  std::string folder;
  std::vector<std::pair<std::string, std::string>> environment;
  bool mergeStderr = false;
};

// Milliseconds left until deadline, rounded up (a wait of 1 ms waits), at least 0.
inline int MsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The output side both systems share: lines and text read from the child's output pipe. The
// system half supplies ReadSome, which appends what the pipe gives within `ms` milliseconds to
// m_output and says whether anything came.
class ChildOutput {
 public:
  virtual ~ChildOutput() = default;

  // The next line of output not yet returned (without the newline); "" at end of output or when
  // none came within the wait.
  std::string ReadLine() {
    std::string line;
    return ReadLineWithin(kOutputWaitMs, &line) ? line : m_output.substr(m_lineStart);
  }
  // The next line (without the newline) when it is complete within ms milliseconds; false when
  // the output ended or the time ran out first.
  bool ReadLineWithin(int ms, std::string* line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t nl = m_output.find('\n', m_lineStart);
      if (nl != std::string::npos) {
        size_t end = nl;
#ifdef _WIN32
        if (end > m_lineStart && m_output[end - 1] == '\r') --end;  // text-mode output
#endif
        *line = m_output.substr(m_lineStart, end - m_lineStart);
        m_lineStart = nl + 1;
        return true;
      }
      if (!ReadSome(MsUntil(deadline))) return false;
    }
  }
  // Reads output until `text` appears in it (true), or the output ends or a wait runs out.
  bool WaitFor(const std::string& text) {
    while (m_output.find(text) == std::string::npos)
      if (!ReadSome(kOutputWaitMs)) return false;
    return true;
  }
  // Everything the process wrote until it closed its output (or a wait ran out).
  const std::string& Output() {
    while (ReadSome(kOutputWaitMs)) {
    }
    return m_output;
  }
  // The output read so far, without waiting for more.
  const std::string& OutputSoFar() const { return m_output; }

 protected:
  virtual bool ReadSome(int ms) = 0;

  std::string m_output;

 private:
  size_t m_lineStart = 0;
};

#ifdef _WIN32
class ChildProcess : public ChildOutput {
 public:
  // Starts program with args. stdin is a pipe the test writes (Send, CloseStdin); stdout, and
  // stderr too when mergeStderr is set, go to a pipe the test reads.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, bool mergeStderr = false)
      : ChildProcess(program, args, ChildSetup{{}, {}, mergeStderr}) {}
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const ChildSetup& setup) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) {
      CloseHandle(inRead);
      CloseHandle(inWrite);
      return;
    }
    // The test's ends stay in the test.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    const std::wstring path = Resolved(program);
    std::wstring line = Quoted(path);
    for (const auto& a : args) line += L" " + Quoted(Wide(a));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inRead;
    start.hStdOutput = outWrite;
    start.hStdError = setup.mergeStderr ? outWrite : GetStdHandle(STD_ERROR_HANDLE);
    std::wstring environment = EnvironmentBlock(setup.environment);
    const std::wstring folder = Wide(setup.folder);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment.data(), folder.empty() ? nullptr : folder.c_str(), &start, &info)) {
      CloseHandle(info.hThread);
      m_process = info.hProcess;
      m_pid = static_cast<long>(info.dwProcessId);
      LiveChildren::Add(m_pid);
    }
    CloseHandle(inRead);
    CloseHandle(outWrite);
    m_in = inWrite;
    m_out = outRead;
  }
  ~ChildProcess() {
    CloseStdin();
    if (m_process != nullptr) {
      TerminateProcess(m_process, 128 + SIGKILL);
      WaitForSingleObject(m_process, INFINITE);
      Reaped();
    }
    if (m_out != nullptr) CloseHandle(m_out);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_process != nullptr; }
  long Pid() const { return m_pid; }

  void Send(const std::string& text) {
    DWORD written = 0;
    if (m_in != nullptr) WriteFile(m_in, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  void CloseStdin() {
    if (m_in != nullptr) CloseHandle(m_in);
    m_in = nullptr;
  }
  int Wait() {
    if (m_process == nullptr) return -1;
    if (WaitForSingleObject(m_process, kChildEndWaitMs) != WAIT_OBJECT_0) {
      ReportNotEnded(m_pid);
      TerminateProcess(m_process, 128 + SIGKILL);
      WaitForSingleObject(m_process, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    Reaped();
    return static_cast<int>(code);
  }
  int Finish() {
    CloseStdin();
    return Wait();
  }
  bool Exited(int* code) {
    if (m_process == nullptr || WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0) return false;
    DWORD exitCode = 0;
    GetExitCodeProcess(m_process, &exitCode);
    Reaped();
    *code = static_cast<int>(exitCode);
    return true;
  }
  // Ends the process at once with the exit code 128 + sig (see above).
  void Signal(int sig) {
    if (m_process != nullptr) TerminateProcess(m_process, static_cast<UINT>(128 + sig));
  }
  void KillHard() { Signal(SIGKILL); }

 private:
  void Reaped() {
    CloseHandle(m_process);
    m_process = nullptr;
    LiveChildren::Remove(m_pid);
  }
  static std::wstring Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
  }
  // A bare file name is a program beside the running one (the build puts the test programs
  // and their helpers in one folder); any other path is taken as it is.
  static std::wstring Resolved(const std::string& program) {
    if (program.find_first_of("/\\") != std::string::npos) return Wide(program);
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self, n);
    folder.erase(folder.find_last_of(L"/\\") + 1);
    return folder + Wide(program);
  }
  // One argument as the C runtime splits a command line: quoted, backslashes before a quote
  // doubled.
  static std::wstring Quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (const wchar_t c : arg) {
      if (c == L'\\') {
        ++slashes;
        continue;
      }
      out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
      slashes = 0;
      out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
  }
  // The variables of this process with `changes` applied, as CreateProcess takes them: each
  // NAME=value ends with a NUL, sorted by name regardless of case, and a NUL ends the block.
  static std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* own = GetEnvironmentStringsW()) {
      for (const wchar_t* e = own; *e != L'\0'; e += wcslen(e) + 1) entries.emplace_back(e);
      FreeEnvironmentStringsW(own);
    }
    // Names compare regardless of case; an entry's first '=' after its first character ends
    // its name (the system keeps entries such as "=C:=C:\\").
    const auto nameOf = [](const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); };
    for (const auto& [name, value] : changes) {
      const std::wstring wideName = Wide(name);
      std::erase_if(entries, [&](const std::wstring& e) { return _wcsicmp(nameOf(e).c_str(), wideName.c_str()) == 0; });
      if (!value.empty()) entries.push_back(wideName + L"=" + Wide(value));
    }
    std::sort(entries.begin(), entries.end(), [&](const std::wstring& a, const std::wstring& b) {
      return _wcsicmp(nameOf(a).c_str(), nameOf(b).c_str()) < 0;
    });
    std::wstring block;
    for (const std::wstring& e : entries) block += e + L'\0';
    return block + L'\0';
  }
  // Anonymous pipes have no timed read: look every few milliseconds until bytes come, the
  // writer is gone or the wait has run out.
  bool ReadSome(int ms) override {
    if (m_out == nullptr) return false;
    for (int waited = 0;; waited += 5) {
      DWORD available = 0;
      if (!PeekNamedPipe(m_out, nullptr, 0, nullptr, &available, nullptr)) return false;
      if (available > 0) {
        char buf[4096];
        DWORD n = 0;
        if (!ReadFile(m_out, buf, available < sizeof buf ? available : sizeof buf, &n, nullptr) || n == 0) return false;
        m_output.append(buf, n);
        return true;
      }
      if (waited >= ms) return false;
      Sleep(5);
    }
  }

  HANDLE m_process = nullptr;
  long m_pid = -1;
  HANDLE m_in = nullptr;
  HANDLE m_out = nullptr;
};
#else
// The exit code of a wait status, or 128 + the signal that ended the process.
inline int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

class ChildProcess : public ChildOutput {
 public:
  // Starts program with args. stdin is a pipe the test writes (Send, CloseStdin); stdout, and
  // stderr too when mergeStderr is set, go to a pipe the test reads. Other descriptors are
  // inherited as they are.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, bool mergeStderr = false)
      : ChildProcess(program, args, ChildSetup{{}, {}, mergeStderr}) {}
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const ChildSetup& setup) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (setup.mergeStderr) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    if (!setup.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.folder.c_str());
    std::vector<std::string> copy = args;
    std::string path = program;
    std::vector<char*> argv{path.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = Environment(setup.environment);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    if (m_pid > 0) LiveChildren::Add(m_pid);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  // Takes over a process started otherwise (a fork that became another user, say) whose output
  // comes from outFd and whose stdin, if it has one the test writes, is inFd. pid -1: none was
  // started.
  ChildProcess(pid_t pid, int outFd, int inFd = -1) : m_pid(pid), m_in(inFd), m_out(outFd) {
    if (m_pid > 0) LiveChildren::Add(m_pid);
  }
  ~ChildProcess() {
    CloseStdin();
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      LiveChildren::Remove(m_pid);
    }
    if (m_out != -1) close(m_out);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  void Send(const std::string& text) { (void)!write(m_in, text.data(), text.size()); }
  void CloseStdin() {
    if (m_in != -1) close(m_in);
    m_in = -1;
  }
  // Exit code, or 128 + signal; -1 when it was not started or already waited for. A child
  // still running after kChildEndWaitMs is killed (128 + SIGKILL).
  int Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildEndWaitMs);
    for (;;) {
      const pid_t r = waitpid(m_pid, &status, WNOHANG);
      if (r == m_pid || (r == -1 && errno != EINTR)) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        ReportNotEnded(m_pid);
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      usleep(1000);
    }
    LiveChildren::Remove(m_pid);
    m_pid = -1;
    return ExitCodeOf(status);
  }
  // Closes stdin, then waits.
  int Finish() {
    CloseStdin();
    return Wait();
  }
  // True once the process has ended, without waiting: *code as Wait gives it (it is reaped).
  bool Exited(int* code) {
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    LiveChildren::Remove(m_pid);
    m_pid = -1;
    *code = ExitCodeOf(status);
    return true;
  }
  void Signal(int sig) {
    if (m_pid > 0) kill(m_pid, sig);
  }
  void KillHard() { Signal(SIGKILL); }

 private:
  // The variables of this process with `changes` applied.
  static std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
    for (const auto& [name, value] : changes) {
      std::erase_if(variables, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
      if (!value.empty()) variables.push_back(name + "=" + value);
    }
    return variables;
  }
  bool ReadSome(int ms) override {
    if (m_out == -1) return false;
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(m_out, buf, sizeof buf);
    if (n <= 0) return false;
    m_output.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
};

#endif  // _WIN32

// The file of the running program, so a test program can start itself as a child; "" when the
// system does not tell.
inline std::string OwnProgram() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return std::string();
    if (n < name.size()) {
      const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
      std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
      if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
      return out;
    }
    name.resize(name.size() * 2);
  }
#else
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return std::string();
  path.resize(static_cast<size_t>(n));
  return path;
#endif
}

#ifdef SUPPORT_TEST_HELPER
// The suite's helper program (SUPPORT_TEST_HELPER, set by its CMakeLists) with a sub-command and
// its arguments; it says when it is ready on stdout.
class Child : public ChildProcess {
 public:
  explicit Child(const std::vector<std::string>& args) : ChildProcess(SUPPORT_TEST_HELPER, args) {}
};
#endif

#ifndef _WIN32
// Runs body in a forked child and gives its exit code, or -1 when it has not ended within
// 20 s (it is then killed): a call that blocks fails the test instead of hanging it. Buffered
// output is flushed before the fork and before the child ends, so each line appears once.
inline int ExitCodeWithin20s(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  if (pid < 0) return -2;
  for (int i = 0; i < 2000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}
#endif

}  // namespace testutil
