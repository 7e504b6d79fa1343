#include "tools/vexa-modbus/server.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "support/platform/clock.h"
#include "support/platform/socket_wait.h"
#include "support/platform/stop_signals.h"

namespace vexamodbus {
namespace {

constexpr int kPollMs = 100;

struct Client {
  int socket;
  uint64_t lastNs;  // when it last sent a request or connected
};

void StatusLine(const Counters& c, size_t clients) {
  std::printf("vexa-modbus: clients %zu, requests %" PRIu64 ", writes %" PRIu64 ", refused %" PRIu64
              " (exceptions %" PRIu64 ", connections closed %" PRIu64 ")\n",
              clients, c.requests, c.writes, c.Refused(), c.exceptions, c.closed);
  std::fflush(stdout);
}

// libmodbus closes the socket its context holds.
void CloseSocket(modbus_t* ctx, int socket) {
  modbus_set_socket(ctx, socket);
  modbus_close(ctx);
}

}  // namespace

int Serve(const ServerOptions& options, RequestHandler* handler, const std::function<void()>& tick) {
  modbus_t* ctx = modbus_new_tcp_pi(options.host.c_str(), options.port.c_str());
  if (ctx == nullptr) {
    std::fprintf(stderr, "vexa-modbus: %s:%s: %s\n", options.host.c_str(), options.port.c_str(),
                 modbus_strerror(errno));
    return 1;
  }
  modbus_set_byte_timeout(ctx, 0, static_cast<uint32_t>(options.byteTimeoutMs) * 1000u);
  const int listening = modbus_tcp_pi_listen(ctx, options.maxClients);
  if (listening < 0) {
    std::fprintf(stderr, "vexa-modbus: cannot listen on %s:%s: %s\n", options.host.c_str(), options.port.c_str(),
                 modbus_strerror(errno));
    modbus_free(ctx);
    return 1;
  }
  std::printf("vexa-modbus: listening on %s:%d, %s\n", options.host.c_str(), platform::SocketLocalPort(listening),
              options.mode.c_str());
  std::fflush(stdout);

  Counters& counters = handler->counters();
  std::vector<Client> clients;
  std::vector<intptr_t> sockets;
  uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
  const uint64_t idleNs = static_cast<uint64_t>(options.idleSeconds) * 1000000000u;
  const uint64_t statusNs = static_cast<uint64_t>(options.statusIntervalS) * 1000000000u;
  uint64_t nextStatus = platform::MonotonicNs() + statusNs;
  auto drop = [&](size_t i) {
    CloseSocket(ctx, clients[i].socket);
    clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
  };
  while (platform::WaitStopSignal(0) == 0) {
    sockets.assign(1, listening);
    for (const Client& c : clients) sockets.push_back(c.socket);
    std::unique_ptr<bool[]> flags(new bool[sockets.size()]());
    if (platform::WaitReadable(sockets.data(), sockets.size(), kPollMs, flags.get()) < 0) break;
    const uint64_t now = platform::MonotonicNs();
    // Clients first, from the last so that dropping one keeps the others' indexes.
    for (size_t k = sockets.size() - 1; k >= 1; --k) {
      const size_t i = k - 1;
      if (!flags[k]) {
        if (now - clients[i].lastNs > idleNs) {
          ++counters.closed;
          drop(i);
        }
        continue;
      }
      modbus_set_socket(ctx, clients[i].socket);
      const int length = modbus_receive(ctx, request);
      if (length < 0) {
        // The peer closed (ECONNRESET) or the frame was cut short or malformed.
        if (errno != ECONNRESET) ++counters.closed;
        drop(i);
        continue;
      }
      clients[i].lastNs = now;
      if (length > 0 && !handler->Handle(ctx, request, length)) drop(i);
    }
    if (flags[0]) {
      int server = listening;
      const int socket = modbus_tcp_pi_accept(ctx, &server);
      if (socket >= 0) {
        if (clients.size() >= static_cast<size_t>(options.maxClients)) {
          ++counters.closed;
          CloseSocket(ctx, socket);
        } else {
          clients.push_back(Client{socket, now});
        }
      }
    }
    tick();
    if (statusNs != 0 && now >= nextStatus) {
      StatusLine(counters, clients.size());
      nextStatus = now + statusNs;
    }
  }
  for (const Client& c : clients) CloseSocket(ctx, c.socket);
  CloseSocket(ctx, listening);
  modbus_free(ctx);
  StatusLine(counters, 0);
  return 0;
}

}  // namespace vexamodbus
