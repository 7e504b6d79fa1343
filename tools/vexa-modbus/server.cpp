/*
 * Runs a Modbus TCP server over libmodbus. The calling thread polls the listening socket, joins
 * finished client threads, accepts new clients (or closes them at once when the limit is reached),
 * runs tick, and prints a periodic status line. Each accepted socket gets a Client in a std::list
 * and a thread running ServeClient, which waits for data, receives a frame and passes it to the
 * handler. The handler, tick and the counters all run under Shared's one mutex, so no two of them
 * ever overlap. Shared also carries the stop flag read by client threads, and each Client's done
 * flag tells the main loop it may join and erase that client.
 */
#include "tools/vexa-modbus/server.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <list>
#include <mutex>
#include <thread>

#include "support/platform/clock.h"
#include "support/platform/socket_wait.h"
#include "support/platform/stop_signals.h"

namespace vexamodbus {
namespace {

// Poll period for the listening socket and every client socket; it bounds how late a stop or idle
// check notices, and it makes tick run about ten times a second.
constexpr int kPollMs = 100;

// State seen by the main loop and every client thread; it lives on Serve's stack, and Serve joins
// all client threads before it returns.
struct Shared {
  Shared(const ServerOptions& o, RequestHandler* h) : options(o), handler(h) {}
  const ServerOptions& options;
  RequestHandler* handler;
  std::mutex lock;  // guards the handler (its tables, counters and the link) and tick
  // Set once by Serve after the signal loop ends; each client loop reads it before every wait.
  std::atomic<bool> stop{false};
};

// Kept in a std::list, so a node's address stays fixed while other clients are added or erased;
// the thread holds a Client* to its own node.
struct Client {
  int socket = -1;
  std::thread thread;
  // Set by the client thread as its last step, after its socket is closed; the main loop joins and
  // erases only clients whose flag is set.
  std::atomic<bool> done{false};
};

// Holds the lock because the handler updates the counters under it from client threads.
void StatusLine(Shared* shared, size_t clients) {
  std::lock_guard<std::mutex> hold(shared->lock);
  const Counters& c = shared->handler->counters();
  std::printf("vexa-modbus: clients %zu, requests %" PRIu64 ", writes %" PRIu64 ", refused %" PRIu64
              " (exceptions %" PRIu64 ", connections closed %" PRIu64 ")\n",
              clients, c.requests, c.writes, c.Refused(), c.exceptions, c.closed);
  std::fflush(stdout);
}

// Counts connections the server ends itself: idle, broken frames and refusals at the client limit.
void CountClosed(Shared* shared) {
  std::lock_guard<std::mutex> hold(shared->lock);
  ++shared->handler->counters().closed;
}

// A context of libmodbus's TCP backend on an accepted socket (it connects nowhere itself).
modbus_t* ClientContext(const ServerOptions& o, int socket) {
  modbus_t* ctx = modbus_new_tcp_pi(o.host.c_str(), o.port.c_str());
  if (ctx == nullptr) return nullptr;
  modbus_set_socket(ctx, socket);
  // The timeout is given in microseconds, so 500 ms becomes 0 s plus 500000 µs; a frame that
  // pauses longer makes modbus_receive fail.
  modbus_set_byte_timeout(ctx, 0, static_cast<uint32_t>(o.byteTimeoutMs) * 1000u);
  return ctx;
}

// One client's requests, until it closes, errs, idles out or the server stops.
void ServeClient(Shared* shared, Client* client) {
  modbus_t* ctx = ClientContext(shared->options, client->socket);
  uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
  // Computed in 64 bits: 60 s becomes 60000000000 ns, which an int could not hold.
  const uint64_t idleNs = static_cast<uint64_t>(shared->options.idleSeconds) * 1000000000u;
  uint64_t last = platform::MonotonicNs();
  // When no context could be made, the loop is skipped, but the socket is still closed below.
  while (ctx != nullptr && !shared->stop) {
    const intptr_t socket = client->socket;
    bool ready = false;
    // A negative result is a wait error and ends the client; 0 means kPollMs passed with nothing
    // to read.
    const int n = platform::WaitReadable(&socket, 1, kPollMs, &ready);
    if (n < 0) break;
    if (n == 0) {
      // last is reset on every received frame, so this measures silence since the last frame, not
      // the connection's age.
      if (platform::MonotonicNs() - last > idleNs) {
        CountClosed(shared);
        break;
      }
      continue;
    }
    const int length = modbus_receive(ctx, request);
    if (length < 0) {
      // The peer closed (ECONNRESET), or the frame stopped short or was malformed.
      if (errno != ECONNRESET && !shared->stop) CountClosed(shared);
      break;
    }
    last = platform::MonotonicNs();
    // A zero length carries nothing to answer, but it still counted as activity because last was
    // already reset.
    if (length == 0) continue;
    // The lock covers only Handle, so clients read frames concurrently but are answered one at a
    // time.
    std::lock_guard<std::mutex> hold(shared->lock);
    // The handler returning false ends this connection.
    if (!shared->handler->Handle(ctx, request, length)) break;
  }
  if (ctx != nullptr) {
    modbus_close(ctx);  // closes client->socket
    modbus_free(ctx);
  } else {
    // A throwaway context exists only so libmodbus closes the socket; its address is never
    // connected to.
    modbus_t* closer = modbus_new_tcp("127.0.0.1", 0);
    if (closer != nullptr) {
      modbus_set_socket(closer, client->socket);
      modbus_close(closer);
      modbus_free(closer);
    }
  }
  // After this the main loop may join and erase the node, so the thread must not touch client
  // afterwards.
  client->done = true;
}

}  // namespace

int Serve(const ServerOptions& options, RequestHandler* handler, const std::function<void()>& tick) {
  modbus_t* ctx = modbus_new_tcp_pi(options.host.c_str(), options.port.c_str());
  if (ctx == nullptr) {
    std::fprintf(stderr, "vexa-modbus: %s:%s: %s\n", options.host.c_str(), options.port.c_str(),
                 modbus_strerror(errno));
    return 1;
  }
  // maxClients is passed as the listen backlog as well as being the cap enforced on accept.
  const int listening = modbus_tcp_pi_listen(ctx, options.maxClients);
  if (listening < 0) {
    std::fprintf(stderr, "vexa-modbus: cannot listen on %s:%s: %s\n", options.host.c_str(), options.port.c_str(),
                 modbus_strerror(errno));
    modbus_free(ctx);
    return 1;
  }
  // The actual bound port is printed, so a port of "0" shows the one the system chose.
  std::printf("vexa-modbus: listening on %s:%d, %s\n", options.host.c_str(), platform::SocketLocalPort(listening),
              options.mode.c_str());
  std::fflush(stdout);

  Shared shared(options, handler);
  std::list<Client> clients;
  // A statusIntervalS of 0 gives statusNs 0, which turns off the periodic line below.
  const uint64_t statusNs = static_cast<uint64_t>(options.statusIntervalS) * 1000000000u;
  uint64_t nextStatus = platform::MonotonicNs() + statusNs;
  // Checks for a pending stop signal without waiting; each pass is paced by the kPollMs wait on
  // the listening socket.
  while (platform::WaitStopSignal(0) == 0) {
    const intptr_t socket = listening;
    bool ready = false;
    if (platform::WaitReadable(&socket, 1, kPollMs, &ready) < 0) break;
    // Finished clients are reaped before accepting, so a slot freed in this pass already counts
    // toward the limit.
    for (auto it = clients.begin(); it != clients.end();) {
      if (!it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      it = clients.erase(it);
    }
    if (ready) {
      int server = listening;
      // With maxClients 8 and 8 clients live, a ninth is accepted and then closed immediately,
      // closing ctx's copy of its socket.
      const int accepted = modbus_tcp_pi_accept(ctx, &server);  // ctx now holds the client
      if (accepted >= 0 && clients.size() >= static_cast<size_t>(options.maxClients)) {
        CountClosed(&shared);
        modbus_close(ctx);
      } else if (accepted >= 0) {
        Client& c = clients.emplace_back();
        c.socket = accepted;
        // The thread gets the node's address, which stays valid until the main loop erases it
        // after done is set.
        c.thread = std::thread(ServeClient, &shared, &c);
      }
    }
    {
      std::lock_guard<std::mutex> hold(shared.lock);
      // tick runs under the request lock, so it never interleaves with a Handle call.
      tick();
    }
    const uint64_t now = platform::MonotonicNs();
    if (statusNs != 0 && now >= nextStatus) {
      StatusLine(&shared, clients.size());
      nextStatus = now + statusNs;
    }
  }
  // Each client thread sees the stop within a poll; one inside a frame is woken by the shutdown.
  shared.stop = true;
  for (Client& c : clients) {
    // Shutdown wakes a thread blocked inside modbus_receive; clients already done have closed
    // their socket, so they are skipped.
    if (!c.done) platform::ShutdownSocket(c.socket);
    c.thread.join();
  }
  // ctx may still hold the last accepted client's socket; pointing it back at the listening socket
  // makes the close below end the listener.
  modbus_set_socket(ctx, listening);
  modbus_close(ctx);
  modbus_free(ctx);
  // A final status line is always printed, with 0 clients.
  StatusLine(&shared, 0);
  return 0;
}

}  // namespace vexamodbus
