// Each figure is reported beside a baseline measured in the same run:
//   Log_PassingLine          vs Baseline_PlainWrite     (one write() of the same bytes)
//   Log_FilteredWritef       (absolute: a filtered-out call must stay in the nanoseconds)
//   Smph_LockUnlock          vs Baseline_SharedMutex    (process-shared pthread mutex pair)
//   Smph_HandOver            vs Baseline_SemHandOver    (process-shared sem_t ping-pong)
//   Ini_ReadOneKey           vs Baseline_ReadWholeFile  (open + one read() + close)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/inifile.h"
#include "support/logfile.h"
#include "support/platform/named_semaphore.h"
#include "support/smphctrl.h"

namespace {

// One scratch folder (also the runtime dir) for the whole run; the program runs in it.
const std::string& Scratch() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/vexa-bench-XXXXXX";
    std::string d = mkdtemp(pattern);
    setenv("VEXA_RUNTIME_DIR", (d + "/rt").c_str(), 1);
    if (chdir(d.c_str()) != 0) std::abort();
    return d;
  }();
  return dir;
}

constexpr const char* kMessage = "DIO(1) VX_DIO_InData: InData(1234h): Ret(0h)";

void Log_PassingLine(benchmark::State& state) {
  Scratch();
  std::FILE* ini = std::fopen("BenchLog.ini", "wb");
  std::fputs("[LOG]\r\nLOGMAXLINE=100000000\r\n", ini);
  std::fclose(ini);
  static LogFile log;
  if (!log.Open("BenchLog", "BenchLog.ini", "BenchLog.Map", 0xFFFFFF07u)) {
    state.SkipWithError("log open failed");
    return;
  }
  for (auto _ : state) log.Writef(0x2002, "DIO(%d) VX_DIO_InData: InData(%xh): Ret(%xh)", 1, 0x1234, 0);
  log.Close();
}
BENCHMARK(Log_PassingLine);

void Baseline_PlainWrite(benchmark::State& state) {
  Scratch();
  const int fd = open("plain.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The same bytes a log line has: stamp, prefix, message, CR LF.
  std::string line = "12/09/26 18:50:11 **   ";
  line += kMessage;
  line += "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
  close(fd);
}
BENCHMARK(Baseline_PlainWrite);

void Log_FilteredWritef(benchmark::State& state) {
  static LogFile log;  // level 0xFFFFFF07 keeps kind 0x08 out
  Scratch();
  if (!log.Open("FilterLog", "FilterLog.ini", "FilterLog.Map", 0xFFFFFF07u)) {
    state.SkipWithError("log open failed");
    return;
  }
  int i = 0;
  for (auto _ : state) log.Writef(0x8008, "AXS(%d) step %d of %s", 1, ++i, "command");
  log.Close();
}
BENCHMARK(Log_FilteredWritef);

void Smph_LockUnlock(benchmark::State& state) {
  Scratch();
  SmphCtrl smph;
  if (!smph.Create("BenchSmph")) {
    state.SkipWithError("semaphore create failed");
    return;
  }
  for (auto _ : state) {
    smph.Lock(platform::kInfinite);
    smph.Unlock();
  }
}
BENCHMARK(Smph_LockUnlock);

void Baseline_SharedMutex(benchmark::State& state) {
  auto* mutex = static_cast<pthread_mutex_t*>(
      mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutex_init(mutex, &attr);
  for (auto _ : state) {
    pthread_mutex_lock(mutex);
    pthread_mutex_unlock(mutex);
  }
  pthread_mutex_destroy(mutex);
  munmap(mutex, sizeof(pthread_mutex_t));
}
BENCHMARK(Baseline_SharedMutex);

// Contended hand-over between two processes: the parent gives "ping" and waits for "pong", a
// forked child waits for "ping" and gives "pong". Both start taken, so every step is a waiter
// asleep in another process being woken by a release; one iteration is a round trip, two
// hand-overs. The baseline does the same with two process-shared sem_t in shared memory.
void Smph_HandOver(benchmark::State& state) {
  Scratch();
  auto* stop = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  stop->store(0);
  platform::NamedSemaphore ping, pong;
  if (!ping.Open("BenchPing") || !pong.Open("BenchPong") || ping.Wait(0) != platform::kWaitObject0 ||
      pong.Wait(0) != platform::kWaitObject0) {
    state.SkipWithError("semaphore open failed");
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    platform::NamedSemaphore childPing, childPong;
    if (!childPing.Open("BenchPing") || !childPong.Open("BenchPong")) _exit(1);
    while (childPing.Wait(platform::kInfinite) == platform::kWaitObject0 && stop->load() == 0) childPong.Release();
    _exit(0);
  }
  for (auto _ : state) {
    ping.Release();
    pong.Wait(platform::kInfinite);
  }
  stop->store(1);
  ping.Release();
  waitpid(child, nullptr, 0);
  munmap(stop, sizeof(std::atomic<int>));
}
BENCHMARK(Smph_HandOver)->UseRealTime();

void Baseline_SemHandOver(benchmark::State& state) {
  struct Shared {
    sem_t ping, pong;
    std::atomic<int> stop;
  };
  auto* shared =
      static_cast<Shared*>(mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  sem_init(&shared->ping, 1, 0);
  sem_init(&shared->pong, 1, 0);
  shared->stop.store(0);
  const pid_t child = fork();
  if (child == 0) {
    while (sem_wait(&shared->ping) == 0 && shared->stop.load() == 0) sem_post(&shared->pong);
    _exit(0);
  }
  for (auto _ : state) {
    sem_post(&shared->ping);
    sem_wait(&shared->pong);
  }
  shared->stop.store(1);
  sem_post(&shared->ping);
  waitpid(child, nullptr, 0);
  sem_destroy(&shared->ping);
  sem_destroy(&shared->pong);
  munmap(shared, sizeof(Shared));
}
BENCHMARK(Baseline_SemHandOver)->UseRealTime();

// A 4 kB INI with the key near the end.
const char* FourKbIni() {
  static const bool made = [] {
    Scratch();
    std::string text = "[VEXA]\r\n";
    for (int i = 0; text.size() < 4000; ++i)
      text += "Key" + std::to_string(i) + "=value number " + std::to_string(i) + "\r\n";
    text += "[Board1]\r\nKind=VX20Mst\r\n";
    while (text.size() < 4096) text += ";\r\n";
    std::FILE* f = std::fopen("bench.ini", "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return true;
  }();
  (void)made;
  return "bench.ini";
}

void Ini_ReadOneKey(benchmark::State& state) {
  IniFile ini;
  ini.SetFile(FourKbIni());
  char value[260];
  for (auto _ : state) benchmark::DoNotOptimize(ini.GetString("Board1", "Kind", "", value, sizeof value));
  if (std::strcmp(value, "VX20Mst") != 0) state.SkipWithError("wrong value read");
}
BENCHMARK(Ini_ReadOneKey);

void Baseline_ReadWholeFile(benchmark::State& state) {
  const char* path = FourKbIni();
  char buffer[8192];
  for (auto _ : state) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
    close(fd);
  }
}
BENCHMARK(Baseline_ReadWholeFile);

}  // namespace

BENCHMARK_MAIN();
