// VX_SIO_PutData and VX_SIO_GetData against vexa-sim, a real simulator process, at a 1 ms link
// cycle, in bytes per second and as a share of the handshake's bound at that cycle.
//
// The bound: a frame carries at most 6 bytes and takes a full exchange on the link. Sending:
// in cycle k the unit sees the send request and acknowledges; the application sees it and
// withdraws the request; in cycle k + 1 the unit sees the withdrawal and clears the acknowledge;
// the next request can be seen in cycle k + 2. Receiving: in cycle k the unit offers a frame
// (data ready); the application reads it and acknowledges; in cycle k + 1 the unit sees the
// acknowledge and clears data ready; the application withdraws it; in cycle k + 2 the unit sees
// the withdrawal and offers the next frame. So 2 cycles per frame each way: 6 bytes / 2 ms =
// 3000 bytes/s per direction and channel at a 1 ms cycle. The receive thread also pauses
// TimeOutTimes × 5 ms after it sees data ready, before it reads the frame (a real unit's words
// may reach the master over more than one transfer), so receiving is bound by 6 bytes per
// (5 ms + 2 cycles) = 857 bytes/s at TimeOutTimes 1 (the *_of_bound_pct counters below are
// shares of each direction's own bound).
//
// Channel 1 drops what it is sent (Mode1=none), so PutData is never held back by a full unit.
// Channel 2 is the simulator's pseudo-terminal, which a writer thread keeps full of bytes, so
// the unit always has a frame to offer; its receive FIFO is emptied before each measurement.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/sim_folder.h"
#include "include/vexa.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCycleMs = 1;
constexpr int kTimeOutTimes = 1;
constexpr double kSendBoundBytesPerSecond = 6.0 / (2 * kCycleMs * 1e-3);
constexpr double kReceiveBoundBytesPerSecond = 6.0 / ((5 * kTimeOutTimes + 2 * kCycleMs) * 1e-3);
constexpr int kSendCh = 1;
constexpr int kRcvCh = 2;
constexpr int kBlock = 600;  // bytes per PutData / GetData call: 100 frames, about 0.2 s out, 0.7 s in

class Setup {
 public:
  Setup()
      : m_folder("sio",
                 "[VEXA]\r\nBoard=1\r\n[Board_1]\r\nKind=VX20Mst\r\nStlMax_1=63\r\nTimeOutTimes_1=" +
                     std::to_string(kTimeOutTimes) + "\r\n"
                 "[SIO_1]\r\nKind=SIO\r\nBoard=1\r\nLine=1\r\nId=1,2,3,4,5,6,7,8\r\n",
                 "[SIO_1]\nMode1=none\nMode2=pty\n") {
    m_ok = m_folder.Ok() && m_folder.StartSim(kCycleMs) && OpenPty() && Load();
    if (m_ok) m_writer = std::thread([this] { Feed(); });
  }
  ~Setup() {
    m_stop = true;
    if (m_writer.joinable()) m_writer.join();
    if (m_pty >= 0) close(m_pty);
    if (close_ != nullptr) close_(1);
  }
  bool Ok() const { return m_ok; }

  decltype(&VX_SIO_PutData) put = nullptr;
  decltype(&VX_SIO_GetData) get = nullptr;
  decltype(&VX_SIO_ClearBuffer) clearBuffer = nullptr;

 private:
  // The terminal side of channel 2's pseudo-terminal, as `vexa-sim get` names it, in raw mode.
  bool OpenPty() {
    FILE* p = popen((std::string(VEXA_SIM) + " get SIO_1").c_str(), "r");
    if (p == nullptr) return false;
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    pclose(p);
    const size_t ch2 = text.find("ch 2 ");
    const size_t at = ch2 == std::string::npos ? ch2 : text.find("pty /dev/", ch2);
    if (at == std::string::npos) return false;
    const std::string path = text.substr(at + 4, text.find(' ', at + 4) - at - 4);
    m_pty = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (m_pty < 0) return false;
    termios t{};
    if (tcgetattr(m_pty, &t) != 0) return false;
    cfmakeraw(&t);
    return tcsetattr(m_pty, TCSANOW, &t) == 0;
  }
  bool Load() {
    if (m_folder.LoadVexa() == nullptr) return false;
    put = m_folder.Export<decltype(put)>("VX_SIO_PutData");
    get = m_folder.Export<decltype(get)>("VX_SIO_GetData");
    clearBuffer = m_folder.Export<decltype(clearBuffer)>("VX_SIO_ClearBuffer");
    const auto open = m_folder.Export<decltype(&VX_SIO_Open)>("VX_SIO_Open");
    const auto config = m_folder.Export<decltype(&VX_SIO_Config)>("VX_SIO_Config");
    if (!put || !get || !clearBuffer || !open || !config || open(1) != VX_OK) return false;
    close_ = m_folder.Export<decltype(close_)>("VX_SIO_Close");
    return config(1, kSendCh, 0, 0, 0, 0, 40960, 40960) == VX_OK &&
           config(1, kRcvCh, 0, 0, 0, 0, 40960, 40960) == VX_OK;
  }
  // Keeps the pseudo-terminal full: the unit always has bytes to offer on channel 2.
  void Feed() {
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    const int flags = fcntl(m_pty, F_GETFL);
    fcntl(m_pty, F_SETFL, flags | O_NONBLOCK);
    while (!m_stop) {
      if (write(m_pty, bytes.data(), bytes.size()) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  benchlink::SimFolder m_folder;  // before the writer thread: the simulator and libVexa go last
  bool m_ok = false;
  int m_pty = -1;
  decltype(&VX_SIO_Close) close_ = nullptr;  // set once SIO_1 is open
  std::thread m_writer;
  std::atomic<bool> m_stop{false};
};

Setup& Get() {
  static Setup setup;
  return setup;
}

// name "put" or "get".
void Rate(benchmark::State& state, const std::string& name, double bytes, double seconds) {
  const double rate = seconds > 0 ? bytes / seconds : 0;
  const double bound = name == "put" ? kSendBoundBytesPerSecond : kReceiveBoundBytesPerSecond;
  state.counters[name + "_bytes_per_second"] = rate;
  state.counters[name + "_of_bound_pct"] = 100.0 * rate / bound;
}

uint32_t Send(Setup& s, const std::vector<uint8_t>& block) {
  int32_t n = 0;
  const uint32_t r = s.put(1, kSendCh, block.data(), static_cast<int32_t>(block.size()), &n, 0);
  return r == VX_OK && n == static_cast<int32_t>(block.size()) ? VX_OK : (r != VX_OK ? r : 0xFFu);
}

uint32_t Receive(Setup& s, std::vector<uint8_t>& block) {
  int32_t n = 0;
  const uint32_t r = s.get(1, kRcvCh, block.data(), static_cast<int32_t>(block.size()), &n, 0);
  return r == VX_OK && n == static_cast<int32_t>(block.size()) ? VX_OK : (r != VX_OK ? r : 0xFFu);
}

void BM_SIO_PutData(benchmark::State& state) {
  Setup& s = Get();
  if (!s.Ok()) return state.SkipWithError("vexa-sim, its pty or libVexa not ready");
  std::vector<uint8_t> block(kBlock, 0x55);
  double bytes = 0, seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (Send(s, block) != VX_OK) return state.SkipWithError("PutData failed");
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    bytes += kBlock;
  }
  Rate(state, "put", bytes, seconds);
}

void BM_SIO_GetData(benchmark::State& state) {
  Setup& s = Get();
  if (!s.Ok()) return state.SkipWithError("vexa-sim, its pty or libVexa not ready");
  std::vector<uint8_t> block(kBlock);
  s.clearBuffer(1, kRcvCh);  // from here on only what crosses the link counts
  double bytes = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (Receive(s, block) != VX_OK) return state.SkipWithError("GetData failed");
    bytes += kBlock;
  }
  Rate(state, "get", bytes, std::chrono::duration<double>(Clock::now() - start).count());
}

// PutData on channel 1 in a second thread while GetData runs on channel 2, for the same time.
void BM_SIO_BothDirections(benchmark::State& state) {
  Setup& s = Get();
  if (!s.Ok()) return state.SkipWithError("vexa-sim, its pty or libVexa not ready");
  std::vector<uint8_t> in(kBlock);
  const std::vector<uint8_t> out(kBlock, 0xAA);
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> putResult{VX_OK};
  double putBytes = 0;
  s.clearBuffer(1, kRcvCh);
  const auto start = Clock::now();
  std::thread sender([&] {
    while (!stop && putResult == VX_OK) {
      putResult = Send(s, out);
      if (putResult == VX_OK) putBytes += kBlock;
    }
  });
  double getBytes = 0;
  for (auto _ : state) {
    if (Receive(s, in) != VX_OK) break;
    getBytes += kBlock;
  }
  const double getSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  sender.join();
  const double putSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (putResult != VX_OK || getBytes < kBlock * static_cast<double>(state.iterations()))
    return state.SkipWithError("a transfer failed");
  Rate(state, "put", putBytes, putSeconds);
  Rate(state, "get", getBytes, getSeconds);
}

void Timing(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20); }

BENCHMARK(BM_SIO_PutData)->Apply(Timing);
BENCHMARK(BM_SIO_GetData)->Apply(Timing);
BENCHMARK(BM_SIO_BothDirections)->Apply(Timing);

}  // namespace

BENCHMARK_MAIN();
