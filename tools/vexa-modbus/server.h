// The gateway's TCP server: one thread, libmodbus for every byte on the wire. It waits on the
// listening socket and its clients together, answers each complete request in turn, and closes
// a client that sends a malformed frame, stalls inside a frame, stays idle too long or comes
// when the maximum of clients is connected. SIGINT and SIGTERM end it between requests.
#pragma once

#include <functional>
#include <string>

#include "tools/vexa-modbus/request_handler.h"

namespace vexamodbus {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::string port = "1502";  // "0": a free port, printed in the first status line
  int maxClients = 8;
  int idleSeconds = 60;
  int byteTimeoutMs = 200;     // a client that stops inside a frame holds the others this long at most
  int statusIntervalS = 0;     // 0: the status line only at the end
  std::string mode;            // what the first line says the gateway does ("read-only", ...)
};

// Serves until a stop signal (SIGINT and SIGTERM must be blocked). `tick` runs about every
// 100 ms between requests. 0 after a stop, 1 when the address cannot be listened on.
int Serve(const ServerOptions& options, RequestHandler* handler, const std::function<void()>& tick);

}  // namespace vexamodbus
