// The application of the link tests: libVexa in a child process (a named body, vexa_child.h)
// that runs one request per line and answers each with one line, while the test steps the
// link. The loop that reads the requests is here once; each suite gives the answerer, a plain
// function of the library handle and the request line, and a body that runs it:
//
//   VEXA_CHILD_BODY(EncApplication) { simtest::AnswerRequests(lib, io, &EncAnswer); }
//   simtest::RequestApp app(folder, "EncApplication");
//
// A request that begins with "bg " runs on a thread of its own in the child, and its answer
// comes back with "bg " before it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sim/link.h"
#include "tests/vexa/vexa_child.h"

namespace simtest {

// Answers one request line in the child.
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

// The body of an application child: answers the parent's requests until it closes its end.
inline void AnswerRequests(void* lib, vexatest::ChildIo& io, Answerer answer) {
  std::vector<std::thread> background;
  std::string request;
  while (io.Request(&request)) {
    if (request.rfind("bg ", 0) == 0)
      background.emplace_back([lib, &io, answer, r = request.substr(3)] { io.Report("bg " + answer(lib, r)); });
    else
      io.Report(answer(lib, request));
  }
  for (std::thread& t : background) t.join();
}

class RequestApp {
 public:
  RequestApp(const vexatest::TempFolder& folder, const char* body) : m_child(folder, body) {}
  ~RequestApp() {
    m_child.CloseInput();
    const int exitStatus = m_child.Wait();
    if (!m_killed) {
      EXPECT_EQ(exitStatus, 0) << "the application ran through and unloaded libVexa";
    }
  }
  RequestApp(const RequestApp&) = delete;
  RequestApp& operator=(const RequestApp&) = delete;

  void Send(const std::string& request) { m_child.Send(request); }
  // The next answer ("" once the child has ended or none came within 20 s).
  std::string Next() { return m_child.Next(); }
  // The next answer if one comes within ms; false when none did.
  bool NextWithin(int ms, std::string* answer) { return m_child.NextWithin(ms, answer); }
  // The next answer if one comes within ms; "" when none did.
  std::string Within(int ms) {
    std::string answer;
    return NextWithin(ms, &answer) ? answer : "";
  }
  // The answer to a request; while none has come the link (if any) runs one cycle per
  // millisecond of waiting, at most `limit` cycles ("no answer" then). *cycles: how many it ran.
  std::string Ask(const std::string& request, sim::Link* link, int* cycles = nullptr, int limit = 60000) {
    Send(request);
    std::string answer;
    int n = 0;
    while (!m_child.NextWithin(1, &answer)) {
      if (link != nullptr) link->RunCycles(1);
      if (++n > limit) return "no answer";
    }
    if (cycles != nullptr) *cycles = n;
    return answer;
  }
  // Ends the application at once; its exit status is then not checked.
  void Kill() {
    m_killed = true;
    m_child.Kill();
  }

 private:
  vexatest::VexaChild m_child;
  bool m_killed = false;
};

}  // namespace simtest
