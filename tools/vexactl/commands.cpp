/*
 * Implements vexactl's unit commands. RunCommand dispatches on the first argument to one handler
 * per unit kind, plus words and poke. Each handler checks its arguments with ParseNumber and
 * Numbers, prints usage and returns 2 on a mismatch, and otherwise opens the unit through an
 * OpenUnit guard that closes it again on every return path. It then calls the library and prints
 * either the values read or the failed call's result name. Results are 0 on success, 1 when a
 * library call fails and 2 for a usage error.
 */
#include "tools/vexactl/commands.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/vexactl/result_names.h"

namespace vexactl {
namespace {

// Exit code for a usage error, kept apart from 1, which means a library call failed.
constexpr int kUsage = 2;

// Prints a failed call by its result name; true when the call returned 0.
bool Check(const char* call, uint32_t code) {
  // Only VX_OK counts as success; any other code is printed and reported as failure.
  if (code == VX_OK) return true;
  const char* name = ResultName(code);
  if (name != nullptr)
    std::printf("%s: %s (%" PRIu32 ")\n", call, name, code);
  else
    std::printf("%s: result %" PRIu32 "\n", call, code);
  return false;
}

int Usage(const char* text) {
  std::fprintf(stderr, "usage: vexactl %s\n", text);
  return kUsage;
}

// Numbers of args[first..] into v (all must parse and lie in [lo, hi]).
bool Numbers(const std::vector<std::string>& args, size_t first, size_t count, long long lo, long long hi,
             std::vector<long long>* v) {
  // The argument count must match exactly: first 3 and count 1 need exactly 4 arguments. Values
  // are appended, not replaced, so callers clear v before retrying with another count.
  if (args.size() != first + count) return false;
  for (size_t i = first; i < args.size(); ++i) {
    long long n = 0;
    if (!ParseNumber(args[i], &n) || n < lo || n > hi) return false;
    v->push_back(n);
  }
  return true;
}

// Bounds of a 32-bit int, so a value that passes the check survives static_cast<int> unchanged.
constexpr long long kIntMin = -2147483648LL, kIntMax = 2147483647LL;

// A unit opened for one command and closed after it.
class OpenUnit {
 public:
  using OpenFn = uint32_t (*)(int);
  // The open result is printed by Check and remembered, so the destructor closes only a unit that
  // actually opened.
  OpenUnit(const char* kind, OpenFn open, OpenFn close, int unit) : m_close(close), m_unit(unit) {
    const std::string call = std::string("VX_") + kind + "_Open(" + std::to_string(unit) + ")";
    m_open = Check(call.c_str(), open(unit));
    m_kind = kind;
  }
  // A failed close is printed but does not change the command's exit code.
  ~OpenUnit() {
    if (!m_open) return;
    const std::string call = "VX_" + m_kind + "_Close(" + std::to_string(m_unit) + ")";
    Check(call.c_str(), m_close(m_unit));
  }
  bool Opened() const { return m_open; }

 private:
  OpenFn m_close;
  int m_unit;
  bool m_open = false;
  std::string m_kind;
};

int Done(bool ok) { return ok ? 0 : 1; }

int Dio(const std::vector<std::string>& a, const VexaLibrary& v) {
  const char* usage = "dio UNIT in | out [VALUE] | bit N [0|1]";
  long long unit = 0;
  // Unit numbers are accepted only in 1..1024.
  if (a.size() < 3 || !ParseNumber(a[1], &unit) || unit < 1 || unit > 1024) return Usage(usage);
  const std::string& op = a[2];
  std::vector<long long> n;
  const bool in = op == "in" && a.size() == 3;
  const bool readOut = op == "out" && a.size() == 3;
  const bool out = op == "out" && Numbers(a, 3, 1, 0, 0xFFFF, &n);
  const bool bitIn = op == "bit" && Numbers(a, 3, 1, kIntMin, kIntMax, &n);
  // bitOut is tried only when bitIn did not fill n; with two numbers, bitIn fails on the count
  // before pushing anything.
  const bool bitOut = op == "bit" && n.empty() && Numbers(a, 3, 2, kIntMin, kIntMax, &n);
  if (!in && !readOut && !out && !bitIn && !bitOut) return Usage(usage);
  // The unit is opened only after the arguments are valid, so a usage error never opens it.
  OpenUnit u("DIO", v.VX_DIO_Open, v.VX_DIO_Close, static_cast<int>(unit));
  if (!u.Opened()) return 1;
  const int no = static_cast<int>(unit);
  uint16_t w = 0;
  int bit = 0;
  if (in) {
    if (!Check("VX_DIO_InData", v.VX_DIO_InData(no, &w))) return 1;
    std::printf("in 0x%04X\n", w);
  } else if (readOut) {
    if (!Check("VX_DIO_InOData", v.VX_DIO_InOData(no, &w))) return 1;
    std::printf("out 0x%04X\n", w);
  } else if (out) {
    // VALUE was limited to 0..FFFFh when parsed.
    return Done(Check("VX_DIO_OutData", v.VX_DIO_OutData(no, static_cast<int>(n[0]))));
  } else if (bitIn) {
    if (!Check("VX_DIO_InDataBit", v.VX_DIO_InDataBit(no, static_cast<int>(n[0]), &bit))) return 1;
    std::printf("in bit %lld %d\n", n[0], bit);
  } else {
    return Done(Check("VX_DIO_OutDataBit", v.VX_DIO_OutDataBit(no, static_cast<int>(n[0]), static_cast<int>(n[1]))));
  }
  return 0;
}

int Ada(const std::vector<std::string>& a, const VexaLibrary& v) {
  const char* usage = "ada UNIT in CH | out CH VALUE | version | filter CH [FILTER MAXMIN SAMPLE]";
  long long unit = 0;
  if (a.size() < 3 || !ParseNumber(a[1], &unit) || unit < 1 || unit > 1024) return Usage(usage);
  const std::string& op = a[2];
  std::vector<long long> n;
  const bool ok = (op == "in" && Numbers(a, 3, 1, kIntMin, kIntMax, &n)) ||
                  (op == "out" && Numbers(a, 3, 2, kIntMin, kIntMax, &n)) || (op == "version" && a.size() == 3) ||
                  (op == "filter" &&
                   (Numbers(a, 3, 1, kIntMin, kIntMax, &n) || (n.clear(), Numbers(a, 3, 4, kIntMin, kIntMax, &n))));
  if (!ok) return Usage(usage);
  OpenUnit u("ADA", v.VX_ADA_Open, v.VX_ADA_Close, static_cast<int>(unit));
  if (!u.Opened()) return 1;
  const int no = static_cast<int>(unit);
  int value = 0, filter = 0, maxMin = 0, sample = 0;
  if (op == "in") {
    if (!Check("VX_ADA_InValue", v.VX_ADA_InValue(no, static_cast<int>(n[0]), &value))) return 1;
    std::printf("in %lld %d\n", n[0], value);
  } else if (op == "out") {
    return Done(Check("VX_ADA_OutValue", v.VX_ADA_OutValue(no, static_cast<int>(n[0]), static_cast<int>(n[1]))));
  } else if (op == "version") {
    if (!Check("VX_ADA_GetVersion", v.VX_ADA_GetVersion(no, &value))) return 1;
    // The version is printed as four hex digits of the returned int.
    std::printf("version 0x%04X\n", static_cast<unsigned>(value));
  } else if (n.size() == 4) {
    return Done(Check("VX_ADA_SetFilter", v.VX_ADA_SetFilter(no, static_cast<int>(n[0]), static_cast<int>(n[1]),
                                                             static_cast<int>(n[2]), static_cast<int>(n[3]))));
  } else {
    if (!Check("VX_ADA_GetFilter", v.VX_ADA_GetFilter(no, static_cast<int>(n[0]), &filter, &maxMin, &sample))) return 1;
    std::printf("filter %lld %d %d %d\n", n[0], filter, maxMin, sample);
  }
  return 0;
}

int Adac(const std::vector<std::string>& a, const VexaLibrary& v) {
  const char* usage = "adac UNIT in CH | out CH VALUE | filter CH FILTER";
  long long unit = 0;
  if (a.size() < 3 || !ParseNumber(a[1], &unit) || unit < 1 || unit > 1024) return Usage(usage);
  const std::string& op = a[2];
  std::vector<long long> n;
  const bool ok = (op == "in" && Numbers(a, 3, 1, kIntMin, kIntMax, &n)) ||
                  (op == "out" && Numbers(a, 3, 2, kIntMin, kIntMax, &n)) ||
                  (op == "filter" && Numbers(a, 3, 2, kIntMin, kIntMax, &n));
  if (!ok) return Usage(usage);
  OpenUnit u("ADAC", v.VX_ADAC_Open, v.VX_ADAC_Close, static_cast<int>(unit));
  if (!u.Opened()) return 1;
  // Every accepted form starts with a channel, so n[0] is always present here.
  const int no = static_cast<int>(unit), ch = static_cast<int>(n[0]);
  if (op == "in") {
    int value = 0;
    if (!Check("VX_ADAC_InValue", v.VX_ADAC_InValue(no, ch, &value))) return 1;
    std::printf("in %d %d\n", ch, value);
    return 0;
  }
  if (op == "out") return Done(Check("VX_ADAC_OutValue", v.VX_ADAC_OutValue(no, ch, static_cast<int>(n[1]))));
  // The only case left is filter.
  return Done(Check("VX_ADAC_SetFilter", v.VX_ADAC_SetFilter(no, ch, static_cast<int>(n[1]))));
}

int Enc(const std::vector<std::string>& a, const VexaLibrary& v) {
  const char* usage = "enc UNIT cmd CH CMD PARA";
  long long unit = 0;
  std::vector<long long> n;
  if (a.size() < 3 || !ParseNumber(a[1], &unit) || unit < 1 || unit > 1024 || a[2] != "cmd" ||
      !Numbers(a, 3, 3, kIntMin, kIntMax, &n))
    return Usage(usage);
  OpenUnit u("ENC", v.VX_ENC_Open, v.VX_ENC_Close, static_cast<int>(unit));
  if (!u.Opened()) return 1;
  uint16_t status = 0;
  int data = 0;
  // The unit number is passed directly, since it was range-checked above.
  if (!Check("VX_ENC_PutCmd", v.VX_ENC_PutCmd(static_cast<int>(unit), static_cast<int>(n[0]), static_cast<int>(n[1]),
                                              static_cast<int>(n[2]), &status, &data)))
    return 1;
  std::printf("status 0x%04X data %d\n", status, data);
  return 0;
}

int Axsa(const std::vector<std::string>& a, const VexaLibrary& v) {
  const char* usage = "axsa UNIT cmd JNO CMD FUNC PARA | status JNO";
  long long unit = 0;
  if (a.size() < 3 || !ParseNumber(a[1], &unit) || unit < 1 || unit > 1024) return Usage(usage);
  std::vector<long long> n;
  // FUNC is range-checked because it is passed as a uint16_t and would otherwise wrap.
  const bool cmd = a[2] == "cmd" && Numbers(a, 3, 4, kIntMin, kIntMax, &n) && n[2] >= 0 && n[2] <= 0xFFFF;
  const bool status = a[2] == "status" && Numbers(a, 3, 1, kIntMin, kIntMax, &n);
  if (!cmd && !status) return Usage(usage);
  OpenUnit u("AXSA", v.VX_AXSA_Open, v.VX_AXSA_Close, static_cast<int>(unit));
  if (!u.Opened()) return 1;
  uint16_t st = 0;
  int32_t jdata = 0;
  const int no = static_cast<int>(unit), jno = static_cast<int>(n[0]);
  if (cmd) {
    if (!Check("VX_AXSA_PutCmdEx", v.VX_AXSA_PutCmdEx(no, jno, static_cast<int32_t>(n[1]), static_cast<uint16_t>(n[2]),
                                                      static_cast<int32_t>(n[3]), &st, &jdata)))
      return 1;
  } else if (!Check("VX_AXSA_GetStatus", v.VX_AXSA_GetStatus(no, jno, &st, &jdata))) {
    return 1;
  }
  std::printf("status 0x%04X jdata %" PRId32 "\n", st, jdata);
  return 0;
}

// Received bytes as text: printable ASCII as it is, everything else as \xNN.
std::string Escaped(const uint8_t* data, int32_t length) {
  std::string out;
  for (int32_t i = 0; i < length; ++i) {
    // Backslash is escaped too, so output stays unambiguous: bytes 41 5C 0A print as A\x5C\x0A.
    if (data[i] >= 0x20 && data[i] < 0x7F && data[i] != '\\') {
      out += static_cast<char>(data[i]);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", data[i]);
      out += esc;
    }
  }
  return out;
}

int Sio(const std::vector<std::string>& a, const CommandOptions& o, const VexaLibrary& v) {
  const char* usage =
      "sio UNIT send CH TEXT | recv CH [COUNT] [--timeout MS] [--config BAUD,BIT,PARITY,STOP,RCVBUF,SNDBUF] | "
      "config CH BAUD BIT PARITY STOP RCVBUF SNDBUF";
  long long unit = 0;
  if (a.size() < 4 || !ParseNumber(a[1], &unit) || unit < 1 || unit > 1024) return Usage(usage);
  std::vector<long long> n;
  // The channel is parsed from a[3] alone; the text in a[4] is sent as raw bytes, whatever it
  // contains.
  const bool send = a[2] == "send" && a.size() == 5 && Numbers({a[3]}, 0, 1, kIntMin, kIntMax, &n);
  const bool recv =
      a[2] == "recv" && (Numbers(a, 3, 1, kIntMin, kIntMax, &n) ||
                         (n.clear(), Numbers(a, 3, 2, kIntMin, kIntMax, &n) && n[1] >= 1 && n[1] <= 4096));
  const bool config = a[2] == "config" && Numbers(a, 3, 7, kIntMin, kIntMax, &n);
  if (!send && !recv && !config) return Usage(usage);
  OpenUnit u("SIO", v.VX_SIO_Open, v.VX_SIO_Close, static_cast<int>(unit));
  if (!u.Opened()) return 1;
  const int no = static_cast<int>(unit), ch = static_cast<int>(n[0]);
  int32_t done = 0;
  if (send) {
    const std::string& text = a[4];
    if (!Check("VX_SIO_PutData", v.VX_SIO_PutData(no, ch, reinterpret_cast<const uint8_t*>(text.data()),
                                                  static_cast<int32_t>(text.size()), &done, o.timeoutMs)))
      return 1;
    std::printf("sent %" PRId32 "\n", done);
    return 0;
  }
  if (recv && !o.sioConfig.empty()) {
    // A process receives only after its first Config of the channel (it starts its receive
    // thread), so recv takes the configuration to latch when asked to.
    std::vector<std::string> fields{""};
    // The value is split on commas: "9600,8,0,1,1024,1024" gives six fields; an empty field or a
    // different field count becomes a usage error.
    for (char c : o.sioConfig) c == ',' ? fields.push_back("") : (void)(fields.back() += c);
    std::vector<long long> cfg;
    if (!Numbers(fields, 0, 6, kIntMin, kIntMax, &cfg)) return Usage(usage);
    if (!Check("VX_SIO_Config", v.VX_SIO_Config(no, ch, static_cast<int32_t>(cfg[0]), static_cast<int32_t>(cfg[1]),
                                                static_cast<int32_t>(cfg[2]), static_cast<int32_t>(cfg[3]),
                                                static_cast<int32_t>(cfg[4]), static_cast<int32_t>(cfg[5]))))
      return 1;
  }
  if (recv) {
    // With a count: exactly that many bytes. Without: whatever arrives within the time-out, so
    // the time-out that ends such a read is its normal end once some bytes came.
    uint8_t buffer[4096];
    // Without a count, the read asks for the whole buffer.
    const int32_t want = n.size() == 2 ? static_cast<int32_t>(n[1]) : static_cast<int32_t>(sizeof buffer);
    const uint32_t r = v.VX_SIO_GetData(no, ch, buffer, want, &done, o.timeoutMs);
    // done is clamped, so Escaped never reads past the buffer and a negative count is never
    // printed.
    if (done < 0 || done > want) done = 0;
    if (done > 0) std::printf("received %" PRId32 " %s\n", done, Escaped(buffer, done).c_str());
    // With a COUNT, a timeout is a failure even after partial bytes, which were already printed
    // above.
    if (r == VX_ERR_TIMEOUT && n.size() == 1 && done > 0) return 0;
    if (!Check("VX_SIO_GetData", r)) return 1;
    if (done == 0) std::printf("received 0\n");
    return 0;
  }
  // For config, n[0] is the channel and n[1] to n[6] are the six settings, in order.
  return Done(Check("VX_SIO_Config", v.VX_SIO_Config(no, ch, static_cast<int32_t>(n[1]), static_cast<int32_t>(n[2]),
                                                     static_cast<int32_t>(n[3]), static_cast<int32_t>(n[4]),
                                                     static_cast<int32_t>(n[5]), static_cast<int32_t>(n[6]))));
}

int Words(const std::vector<std::string>& a, const VexaLibrary& v) {
  std::vector<long long> n;
  // Accepts either four numbers or five; n is cleared between the two attempts.
  if (!Numbers(a, 1, 4, kIntMin, kIntMax, &n) && (n.clear(), !Numbers(a, 1, 5, kIntMin, kIntMax, &n)))
    return Usage("words BOARD LINE AREA ID [COUNT]");
  const long long count = n.size() == 5 ? n[4] : 1;
  if (count < 1 || count > 192) return Usage("words BOARD LINE AREA ID [COUNT]   (COUNT 1..192)");
  bool ok = true;
  // Reads IDs ID to ID+COUNT-1 in the same area and stops at the first failure: ID 10 with COUNT 3
  // reads 10, 11 and 12.
  for (long long i = 0; i < count && ok; ++i) {
    uint16_t w = 0;
    const int area = static_cast<int>(n[2]), id = static_cast<int>(n[3] + i);
    ok = Check("VX_InData", v.VX_InData(static_cast<int>(n[0]), static_cast<int>(n[1]), area, id, &w));
    if (ok) std::printf("%d+%d 0x%04X\n", area, id, w);
  }
  return Done(ok);
}

int Poke(const std::vector<std::string>& a, const CommandOptions& o, const VexaLibrary& v, const Snapshot& s) {
  std::vector<long long> n;
  if (!Numbers(a, 1, 5, kIntMin, kIntMax, &n) || n[4] < 0 || n[4] > 0xFFFF)
    return Usage("poke BOARD LINE AREA ID VALUE --yes");
  // A line counts as stopped only when the snapshot knows its state and MaxId is 0; an unknown or
  // missing line is treated as started.
  bool started = true;  // unless the line shows it is stopped
  for (const BoardState& b : s.boards)
    for (const LineState& l : b.lines)
      if (b.config.number == n[0] && l.line == n[1] && l.scrKnown) started = l.MaxId() > 0;
  if (started && !o.yes) {
    std::fprintf(stderr,
                 "vexactl: board %lld line %lld is started: units act on what poke writes; add --yes to write\n", n[0],
                 n[1]);
    // No write happens; the usage code tells the caller to add --yes.
    return kUsage;
  }
  return Done(Check("VX_OutData", v.VX_OutData(static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2]),
                                               static_cast<int>(n[3]), static_cast<uint16_t>(n[4]))));
}

}  // namespace

bool ParseNumber(const std::string& text, long long* value) {
  if (text.empty()) return false;
  std::string t = text;
  // Decimal (a leading 0 is no octal prefix), 0x hexadecimal, or hexadecimal with a trailing h.
  const size_t digits = t[0] == '-' || t[0] == '+' ? 1 : 0;
  // "0x1F" and "1Fh" both give 31, "-0x10" gives -16 and "010" gives 10. A lone "h" stays base 10
  // and fails as having no digits.
  int base = t.compare(digits, 2, "0x") == 0 || t.compare(digits, 2, "0X") == 0 ? 16 : 10;
  if (base == 10 && t.size() > 1 && (t.back() == 'h' || t.back() == 'H')) {
    t.pop_back();
    base = 16;
  }
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(t.c_str(), &end, base);
  // Rejects overflow (errno set), text with no digits, and trailing characters, so "12 " fails.
  if (errno != 0 || end == t.c_str() || *end != '\0') return false;
  *value = n;
  return true;
}

// This list names the same commands that RunCommand dispatches.
bool IsUnitCommand(const std::string& name) {
  for (const char* c : {"dio", "ada", "adac", "enc", "axsa", "sio", "words", "poke"})
    if (name == c) return true;
  return false;
}

int RunCommand(const std::vector<std::string>& args, const CommandOptions& options, const VexaLibrary& vexa,
               const Snapshot& snapshot) {
  // args must not be empty; its first element picks the command.
  const std::string& c = args[0];
  if (c == "dio") return Dio(args, vexa);
  if (c == "ada") return Ada(args, vexa);
  if (c == "adac") return Adac(args, vexa);
  if (c == "enc") return Enc(args, vexa);
  if (c == "axsa") return Axsa(args, vexa);
  if (c == "sio") return Sio(args, options, vexa);
  if (c == "words") return Words(args, vexa);
  if (c == "poke") return Poke(args, options, vexa, snapshot);
  // An unknown name returns the usage code without printing anything.
  return kUsage;
}

}  // namespace vexactl
