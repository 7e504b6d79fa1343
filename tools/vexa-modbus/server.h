// The gateway's TCP server, libmodbus for every byte on the wire. The main thread accepts
// clients; each client has a thread of its own, so a client that stalls or trickles inside a
// frame holds only itself. Requests are answered one at a time under one lock (the link and
// the handler's tables are shared). A client is closed for a malformed frame, a stall inside a
// frame, staying idle too long, or coming when the maximum of clients is connected. SIGINT and
// SIGTERM end the server between requests.
#pragma once

#include <functional>
#include <string>

#include "tools/vexa-modbus/request_handler.h"

namespace vexamodbus {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::string port = "1502";  // "0": a free port, printed in the first line
  int maxClients = 8;
  int idleSeconds = 60;
  int byteTimeoutMs = 500;  // a frame that stops this long in the middle closes its connection
  int statusIntervalS = 0;  // 0: the status line only at the end
  std::string mode;         // what the first line says the gateway does ("read-only", ...)
};

// Serves until a stop signal (SIGINT and SIGTERM must be blocked). `tick` runs about every
// 100 ms under the lock requests are answered under. 0 after a stop, 1 when the address cannot
// be listened on.
int Serve(const ServerOptions& options, RequestHandler* handler, const std::function<void()>& tick);

}  // namespace vexamodbus
