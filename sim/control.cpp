/*
 * Serves the link's control socket and is its client. ControlServer::Start opens the listener and
 * starts a thread that handles one connection at a time: it reads the whole request (at most
 * kMaxRequestBytes, within kRequestTimeoutMs), splits it on '\n', runs HandleControl and writes
 * back "ok\n" or "error\n" followed by the text. The listener and link pointer are set before the
 * thread starts and released only after Stop has joined it. SendControl builds the same request
 * from words, connects to the socket in the runtime directory, ends its sending side and parses
 * the answer's prefix.
 */
#include "sim/control.h"

#include <cerrno>
#include <cstring>

#include "sim/link.h"
#include "support/platform/error.h"
#include "support/platform/local_socket.h"
#include "support/platform/runtime_dir.h"
#include "support/platform/thread.h"

namespace sim {

namespace {

// Accept waits at most this long, so the serving loop rechecks m_stop about ten times a second
// while no client connects.
constexpr int kAcceptPollMs = 100;  // how soon Stop is noticed
constexpr int kRequestTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 10000;

constexpr char kUsage[] = "commands: status | get UNIT | set UNIT KEY VALUE | fault UNIT KEY VALUE";

ControlReply Ok(std::string text) { return {true, std::move(text)}; }
ControlReply Error(std::string text) { return {false, std::move(text)}; }

// Splits on every '\n' and keeps empty words: "" gives one empty word, "a\n" gives "a" and "". It
// collects at most kMaxRequestWords + 1 words, so an overlong request is still refused by
// HandleControl's count check rather than cut short.
std::vector<std::string> SplitWords(const std::string& request) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= request.size() && words.size() <= kMaxRequestWords) {
    size_t end = request.find('\n', start);
    if (end == std::string::npos) end = request.size();
    words.push_back(request.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

ControlReply HandleControl(Link& link, const std::vector<std::string>& words) {
  // An empty verb, or a known verb with the wrong word count, falls through to the bad-command
  // reply below.
  if (words.empty() || words.size() > kMaxRequestWords) return Error(kUsage);
  const std::string& verb = words[0];
  if (verb == "status" && words.size() == 1) return Ok(link.Describe());
  if (verb == "get" && words.size() == 2) {
    std::string text, error;
    if (!link.DescribeUnit(words[1], &text, &error)) return Error(error);
    return Ok(text);
  }
  // Both set and fault go to Link::Set; the error is prefixed with the unit name.
  if ((verb == "set" || verb == "fault") && words.size() == 4) {
    std::string error;
    if (!link.Set(words[1], words[2], words[3], &error)) return Error(words[1] + ": " + error);
    return Ok("");
  }
  // Only the first 40 characters of the verb are echoed, so a long verb cannot swell the reply.
  return Error(std::string("bad command '") + verb.substr(0, 40) + "'; " + kUsage);
}

ControlServer::ControlServer() = default;
ControlServer::~ControlServer() { Stop(); }

// Refuses a second Start while a thread runs; on either failure the listener is released, so Start
// can be called again.
bool ControlServer::Start(Link& link, std::string* error) {
  if (m_thread) {
    *error = "the control socket is served already";
    return false;
  }
  m_link = &link;
  m_listener = std::make_unique<platform::LocalListener>();
  if (!m_listener->Listen(link.SocketPath())) {
    *error = "cannot listen on " + link.SocketPath() + ": " + std::strerror(platform::LastErrno());
    m_listener.reset();
    return false;
  }
  // Cleared before the thread starts, so a flag left by an earlier Stop does not end the new loop
  // at once.
  m_stop = false;
  auto thread = std::make_unique<platform::Thread>();
  if (!thread->Start(&ControlServer::ThreadMain, this, false)) {
    *error = std::string("cannot start the control thread: ") + std::strerror(platform::LastErrno());
    m_listener.reset();
    return false;
  }
  m_thread = std::move(thread);
  return true;
}

// Does nothing when not serving; the thread is joined before the listener is released because the
// loop uses it.
void ControlServer::Stop() {
  if (!m_thread) return;
  m_stop = true;
  m_thread->Join();
  m_thread.reset();
  m_listener.reset();
}

uint32_t ControlServer::ThreadMain(void* self) {
  ControlServer& server = *static_cast<ControlServer*>(self);
  while (!server.m_stop) {
    platform::LocalSocket client;
    if (!server.m_listener->Accept(&client, kAcceptPollMs)) continue;
    std::string request;
    ControlReply reply;
    // A failed receive still gets an answer; EMSGSIZE means more than kMaxRequestBytes arrived.
    if (!client.ReceiveAll(&request, kMaxRequestBytes, kRequestTimeoutMs))
      reply = Error(platform::LastErrno() == EMSGSIZE ? "request too long" : "incomplete request");
    else
      reply = HandleControl(*server.m_link, SplitWords(request));
    std::string answer = (reply.ok ? "ok\n" : "error\n") + reply.text;
    // The reply is cut to kMaxReplyBytes; the client accepts that plus 64 bytes, room for the
    // status line.
    if (answer.size() > kMaxReplyBytes) answer.resize(kMaxReplyBytes);
    client.SendAll(answer.data(), answer.size());
  }
  return 0;
}

ControlReply SendControl(const std::vector<std::string>& words) {
  std::string runtime;
  if (!platform::RuntimeDir(runtime))
    return Error(std::string("unusable runtime directory: ") + platform::RuntimeDirProblem());
  std::string request;
  for (const std::string& w : words) {
    // A line break inside a word would split it into two words on the server side.
    if (w.find('\n') != std::string::npos) return Error("a command word holds a line break");
    request += (request.empty() ? "" : "\n") + w;
  }
  if (words.size() > kMaxRequestWords || request.size() > kMaxRequestBytes) return Error("command too long");
  platform::LocalSocket socket;
  const std::string path = runtime + "/" + kSocketFileName;
  if (!socket.Connect(path)) {
    const int e = platform::LastErrno();
    // No socket file or nobody accepting both mean no simulator serves this runtime directory.
    if (e == ENOENT || e == ECONNREFUSED)
      return Error("no simulator is running on " + runtime + " (start one with: vexa-sim run FOLDER)");
    return Error("cannot reach the simulator at " + path + ": " + std::strerror(e));
  }
  std::string answer;
  // Ending the sending side marks the end of the request for the server's ReceiveAll.
  if (!socket.SendAll(request.data(), request.size()) || !socket.ShutdownSend() ||
      !socket.ReceiveAll(&answer, kMaxReplyBytes + 64, kReplyTimeoutMs))
    return Error("the simulator at " + path + " did not answer: " + std::strerror(platform::LastErrno()));
  // rfind with position 0 tests for the prefix only.
  if (answer.rfind("ok\n", 0) == 0) return Ok(answer.substr(3));
  if (answer.rfind("error\n", 0) == 0) return Error(answer.substr(6));
  return Error("malformed answer from the simulator at " + path);
}

}  // namespace sim
