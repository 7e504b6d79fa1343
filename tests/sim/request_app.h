// The application of the link tests: libVexa in a child process that runs one request per line
// and answers each with one line, while the test steps the link. The request pipe and the loop
// that reads it are here once; each suite gives the answerer, a plain function of the library
// handle and the request line. A request that begins with "bg " runs on a thread of its own in
// the child, and its answer comes back with "bg " before it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/link.h"
#include "tests/vexa/vexa_child.h"

namespace simtest {

// Answers one request line (its newline included) in the child.
using Answerer = std::string (*)(void* lib, const std::string& request);

// The first word of a request line and up to eight numbers after it (0 where it has fewer).
struct RequestWords {
  std::string op;
  long n[8] = {};
};
inline RequestWords Split(const std::string& request) {
  char op[32] = {};
  RequestWords w;
  std::sscanf(request.c_str(), "%31s %li %li %li %li %li %li %li %li", op, &w.n[0], &w.n[1], &w.n[2], &w.n[3], &w.n[4],
              &w.n[5], &w.n[6], &w.n[7]);
  w.op = op;
  return w;
}

class RequestApp {
 public:
  RequestApp(const vexatest::TempFolder& folder, Answerer answer) {
    int requests[2];
    if (pipe(requests) != 0) std::abort();
    m_child =
        std::make_unique<vexatest::VexaChild>(folder, [requests, answer](void* lib, const auto& report, const auto&) {
          close(requests[1]);
          FILE* in = fdopen(requests[0], "r");
          std::vector<std::thread> background;
          static char line[1 << 16];
          while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
            const std::string request = line;
            if (request.rfind("bg ", 0) == 0)
              background.emplace_back([lib, report, answer, r = request.substr(3)] { report("bg " + answer(lib, r)); });
            else
              report(answer(lib, request));
          }
          for (std::thread& t : background) t.join();
        });
    close(requests[0]);
    m_requests = requests[1];
  }
  ~RequestApp() {
    close(m_requests);
    const int exitStatus = m_child->Wait();
    if (!m_killed) {
      EXPECT_EQ(exitStatus, 0) << "the application ran through and unloaded libVexa";
    }
  }
  RequestApp(const RequestApp&) = delete;
  RequestApp& operator=(const RequestApp&) = delete;

  void Send(const std::string& request) {
    const std::string line = request + "\n";
    if (write(m_requests, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
  }
  // The next answer, waited for as long as it takes ("" once the child has ended).
  std::string Next() { return m_child->Next(); }
  // The next answer if one comes within ms; false when none did.
  bool NextWithin(int ms, std::string* answer) { return m_child->NextWithin(ms, answer); }
  // The answer to a request; while none has come the link (if any) runs one cycle per
  // millisecond of waiting, at most `limit` cycles ("no answer" then). *cycles: how many it ran.
  std::string Ask(const std::string& request, sim::Link* link, int* cycles = nullptr, int limit = 60000) {
    Send(request);
    std::string answer;
    int n = 0;
    while (!m_child->NextWithin(1, &answer)) {
      if (link != nullptr) link->RunCycles(1);
      if (++n > limit) return "no answer";
    }
    if (cycles != nullptr) *cycles = n;
    return answer;
  }
  // Ends the application at once; its exit status is then not checked.
  void Kill() {
    m_killed = true;
    kill(m_child->Pid(), SIGKILL);
  }

 private:
  std::unique_ptr<vexatest::VexaChild> m_child;
  int m_requests = -1;
  bool m_killed = false;
};

}  // namespace simtest
