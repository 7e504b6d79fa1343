// Reads of 125 input registers over Modbus TCP on loopback: from vexa-modbus serving a 504-unit
// link (4 boards x 2 lines x 63 DIO units) under vexa-sim at a 1 ms cycle, and from a bare
// libmodbus server answering from memory in this process. Both are measured in the same loop,
// one request to each per iteration, and reported as requests per second, p99 latency and the
// gateway's mean time per request as a multiple of the bare server's.
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/sim_folder.h"
#include "support/platform/socket_wait.h"

namespace {

constexpr int kCount = 125;

std::string VexaIni() {
  std::ostringstream o;
  o << "[VEXA]\r\nConfigTool=1\r\nBoard=4\r\n";
  for (int b = 1; b <= 4; ++b) {
    o << "[BOARD_" << b << "]\r\nKind=VX20Mst\r\nCode=6\r\nLineMax=2\r\n";
    for (int l = 1; l <= 2; ++l)
      o << "ID_Add_" << l << "=2\r\nStlMax_" << l << "=63\r\nBaudrate_" << l << "=12\r\nLongFrame_" << l
        << "=0\r\nTimeOutTimes_" << l << "=0\r\n";
  }
  int n = 0;
  for (int b = 1; b <= 4; ++b)
    for (int l = 1; l <= 2; ++l)
      for (int id = 1; id <= 63; ++id)
        o << "[DIO_" << ++n << "]\r\nKind=DIO\r\nBoard=" << b << "\r\nLine=" << l << "\r\nId=" << id
          << "\r\nModel=\r\nType=1\r\n";
  return o.str();
}

std::string SimIni() {
  std::string s = "[VexaSim]\nCycleMs=1\n";
  for (int n = 1; n <= 504; ++n) s += "[DIO_" + std::to_string(n) + "]\nLoopback=on\n";
  return s;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * p))];
}

// A libmodbus server answering one client at a time from a mapping in memory, on a free port.
class BareServer {
 public:
  BareServer() {
    m_ctx = modbus_new_tcp("127.0.0.1", 0);
    m_mapping = modbus_mapping_new(0, 0, 0, 1024);
    m_listen = m_ctx != nullptr ? modbus_tcp_listen(m_ctx, 1) : -1;
    port = m_listen >= 0 ? platform::SocketLocalPort(m_listen) : -1;
    if (port > 0) m_thread = std::thread([this] { Run(); });
  }
  ~BareServer() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    modbus_mapping_free(m_mapping);
    if (m_ctx != nullptr) modbus_free(m_ctx);
  }
  int port = -1;

 private:
  void Run() {
    uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
    while (!m_stop) {
      intptr_t s = m_listen;
      bool ready = false;
      if (platform::WaitReadable(&s, 1, 100, &ready) <= 0) continue;
      int server = m_listen;
      if (modbus_tcp_accept(m_ctx, &server) < 0) continue;
      for (;;) {
        const int n = modbus_receive(m_ctx, request);
        if (n < 0 || modbus_reply(m_ctx, request, n, m_mapping) < 0) break;
      }
      modbus_close(m_ctx);
    }
  }
  modbus_t* m_ctx = nullptr;
  modbus_mapping_t* m_mapping = nullptr;
  int m_listen = -1;
  bool m_stop = false;
  std::thread m_thread;
};

// The simulator, libVexa loaded as the application that starts the lines, and vexa-modbus.
class Gateway {
 public:
  Gateway() : m_folder("modbus", VexaIni(), SimIni()) {
    if (!m_folder.Ok() || !m_folder.StartSim(1) || m_folder.LoadVexa() == nullptr) return;
    // LoadVexa made the folder the current directory: the gateway runs there.
    const std::string out = m_folder.Root() + "/gateway.out";
    std::string program = VEXA_MODBUS, listen = "--listen", address = "127.0.0.1:0";
    char* argv[] = {program.data(), listen.data(), address.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    for (int i = 0; i < 500 && port <= 0; ++i) {
      std::ifstream in(out);
      std::string line;
      if (std::getline(in, line) && line.rfind(':') != std::string::npos) {
        const size_t comma = line.rfind(',');
        const size_t colon = line.rfind(':', comma);
        port = std::atoi(line.substr(colon + 1, comma - colon - 1).c_str());
      }
      if (port <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Gateway() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  int port = -1;

 private:
  benchlink::SimFolder m_folder;
  pid_t m_pid = -1;
};

modbus_t* Connect(int port) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
  if (ctx != nullptr && modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return nullptr;
  }
  return ctx;
}

void BM_Read125GatewayVsBare(benchmark::State& state) {
  static Gateway gateway;
  static BareServer bare;
  modbus_t* g = gateway.port > 0 ? Connect(gateway.port) : nullptr;
  modbus_t* b = bare.port > 0 ? Connect(bare.port) : nullptr;
  if (g == nullptr || b == nullptr) {
    state.SkipWithError("gateway or bare server not reachable");
    return;
  }
  uint16_t registers[kCount];
  // Wait until the gateway answers (the lines started; the status words read 0).
  for (int i = 0; i < 500 && modbus_read_input_registers(g, 1024, 63, registers) != 63; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<double> gatewayNs, bareNs;
  bool ok = true;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ok = ok && modbus_read_input_registers(g, 0, kCount, registers) == kCount;
    auto t1 = std::chrono::steady_clock::now();
    ok = ok && modbus_read_input_registers(b, 0, kCount, registers) == kCount;
    auto t2 = std::chrono::steady_clock::now();
    gatewayNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    bareNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
  }
  modbus_close(g);
  modbus_free(g);
  modbus_close(b);
  modbus_free(b);
  if (!ok) {
    state.SkipWithError("a read failed");
    return;
  }
  double gSum = 0, bSum = 0;
  for (double v : gatewayNs) gSum += v;
  for (double v : bareNs) bSum += v;
  state.counters["gateway_req_per_s"] = gatewayNs.size() / (gSum * 1e-9);
  state.counters["bare_req_per_s"] = bareNs.size() / (bSum * 1e-9);
  state.counters["gateway_p99_us"] = Percentile(gatewayNs, 0.99) / 1e3;
  state.counters["bare_p99_us"] = Percentile(bareNs, 0.99) / 1e3;
  state.counters["gateway_over_bare"] = gSum / bSum;
}
BENCHMARK(BM_Read125GatewayVsBare)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
