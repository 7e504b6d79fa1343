// Control of a running link from other processes: a local socket in the runtime directory
// (vexa-sim.sock) that takes one command per connection and answers it.
//
// Exchange: the client sends the command's words separated by '\n' (at most kMaxRequestBytes)
// and ends its sending side; the server answers "ok\n" or "error\n" followed by the text and
// closes. Commands: status | get UNIT | set UNIT KEY VALUE | fault UNIT KEY VALUE (the same as
// set: faults are settings of the unit's model).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class LocalListener;
class Thread;
}  // namespace platform

namespace sim {

class Link;

inline constexpr size_t kMaxRequestBytes = 4096;
inline constexpr size_t kMaxReplyBytes = 1 << 20;
inline constexpr size_t kMaxRequestWords = 8;

struct ControlReply {
  bool ok = false;
  std::string text;
};

// Runs one command on the link.
ControlReply HandleControl(Link& link, const std::vector<std::string>& words);

// Serves HandleControl on the link's socket from a thread of its own.
class ControlServer {
 public:
  ControlServer();
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Listens on link.SocketPath() and starts serving; false with *error.
  bool Start(Link& link, std::string* error);
  // Stops serving (within a fraction of a second) and removes the socket file.
  void Stop();

 private:
  static uint32_t ThreadMain(void* self);
  Link* m_link = nullptr;
  std::unique_ptr<platform::LocalListener> m_listener;
  std::unique_ptr<platform::Thread> m_thread;
  std::atomic<bool> m_stop{false};
};

// Sends a command to the simulator that runs on the runtime directory of this process.
// Returns the reply; a simulator that does not run gives ok=false and a message that says so.
ControlReply SendControl(const std::vector<std::string>& words);

}  // namespace sim
