// Device files by path, on the platform's device-file mapping.
#include "sim/device.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "support/platform/clock.h"
#include "support/platform/device.h"
#include "support/wire/driver_requests.h"
#include "support/wire/line_window.h"

namespace sim {

bool Device::PathOf(const std::string& name, std::string* path) { return platform::DeviceFilePath(name.c_str(), path); }

bool Device::MakeDeviceDir() { return platform::MakeDeviceDir(); }

// Drops any earlier mapping and problem text first; on failure m_error holds the platform's code
// and the object stays unmapped. The image reads time from the monotonic clock.
bool Device::Map(const std::string& path, bool create) {
  Close();
  m_problem.clear();
  platform::DeviceFileMapping m;
  if (!platform::MapDeviceFile(path.c_str(), wire::kFileBytes, create, &m, &m_error)) return false;
  m_base = m.base;
  m_bytes = m.bytes;
  m_handle = m.handle;
  m_image = wire::DeviceImage(m_base, m_bytes);
  m_image.SetClock(&platform::MonotonicNs);
  return true;
}

bool Device::Create(const std::string& path, wire::BoardType type, bool replace) {
  Close();
  // With replace, a missing file is fine; any other removal failure stops before mapping.
  if (replace && !platform::RemoveDeviceFile(path.c_str(), &m_error) && m_error != ENOENT) return false;
  if (!Map(path, true)) return false;
  // Formats only after mapping with create, so the new file gets a fresh header of the requested
  // board type.
  wire::DeviceImage::Format(m_base, m_bytes, type);
  return true;
}

bool Device::Open(const std::string& path) {
  if (!Map(path, false)) return false;
  // A file that maps but has no valid image is unmapped again and reported as ENODEV.
  if (!m_image.Valid()) {
    Close();
    m_error = ENODEV;
    return false;
  }
  return true;
}

// Takes the file at path as a device of the given type in at most three rounds: a valid device of
// that type is kept; a missing file is created; a wrong type, an invalid image or a file of the
// wrong size is removed and the next round creates it. EEXIST from Create means the file appeared
// meanwhile, so the round repeats and opens it. Any other error ends at once with m_error set.
bool Device::Adopt(const std::string& path, wire::BoardType type, bool* created) {
  // A file that appears or vanishes between the steps is taken on the next round.
  for (int round = 0; round < 3; ++round) {
    if (Open(path)) {
      if (m_image.Type() == type) {
        *created = false;
        return true;
      }
      m_problem =
          std::string("a ") + wire::BoardTypeName(m_image.Type()) + " device, not a " + wire::BoardTypeName(type);
      Close();
    } else if (m_error == ENOENT) {
      if (Create(path, type)) {
        *created = true;
        return true;
      }
      if (m_error != EEXIST) return false;
      continue;
    } else if (m_error == ENODEV || m_error == EINVAL) {
      // Not a device, or too short. A non-regular file is refused by the removal below.
      if (m_error == ENODEV) m_problem = "not a device file";
    } else {
      return false;
    }
    // Replace what is there only while no process maps it.
    const std::string found = ErrorText();
    if (!platform::RemoveDeviceFile(path.c_str(), &m_error) && m_error != ENOENT) {
      if (m_error == EBUSY) m_problem = found + ", in use by another process: not replaced";
      return false;
    }
    // Removal worked: the next round finds the file missing and creates it.
    m_problem.clear();
  }
  // Reached only when all three rounds removed or lost the file.
  m_problem = "changed by another process while the simulator took it";
  return false;
}

// Rebuilds the mapping record from the members to unmap, then resets the image so it no longer
// points at the released memory.
void Device::Close() {
  if (!m_base) return;
  platform::DeviceFileMapping m;
  m.base = m_base;
  m.bytes = m_bytes;
  m.handle = m_handle;
  platform::UnmapDeviceFile(&m);
  m_base = nullptr;
  m_bytes = 0;
  m_handle = -1;
  m_image = wire::DeviceImage();
}

std::string Device::ErrorText() const {
  // Text set by Adopt takes precedence over the errno text.
  if (!m_problem.empty()) return m_problem;
  switch (m_error) {
    case ELOOP:
      return "a symbolic link (a device file is never opened through one)";
    case EINVAL:
      return "not a regular file of a device's size";
    case ENODEV:
      return "not a device file";
    case EBUSY:
      return "in use by another process";
    case EEXIST:
      return "exists already";
    default:
      return std::strerror(m_error);
  }
}

bool Device::Remove(const std::string& path, std::string* error) {
  // A temporary Device is used only so its ErrorText can turn the code into a message.
  Device d;
  if (platform::RemoveDeviceFile(path.c_str(), &d.m_error)) return true;
  *error = d.ErrorText();
  return false;
}

std::string Device::Describe() const {
  if (!m_base) return "(no device)\n";
  const wire::DeviceHeader& h = m_image.Header();
  std::string s;
  char line[256];
  auto add = [&](const char* format, auto... args) {
    std::snprintf(line, sizeof line, format, args...);
    s += line;
  };
  add("board type    %s\n", wire::BoardTypeName(m_image.Type()));
  add("version       %u\n", h.version);
  const wire::BoardTypeRow* type = wire::FindBoardType(m_image.Type());
  // A board type not in the table is described with the board control word rule.
  const wire::SwitchRule rule = type ? type->switchRule : wire::SwitchRule::kBoardControlWord;
  if (rule == wire::SwitchRule::kGncWord6)
    add("switch        %d (GNC word 6 %04xh)\n", m_image.Switch(),
        static_cast<unsigned>(m_image.PeekGnc(wire::kGncWord6)));
  else if (rule == wire::SwitchRule::kSwitchWord1026)
    add("switch        %d (switch word %04xh; -1: none)\n", m_image.Switch(),
        static_cast<unsigned>(m_image.PeekWord(wire::kSwitchWord)));
  else
    add("switch        %d (board control word %04xh)\n", m_image.Switch(),
        static_cast<unsigned>(m_image.PeekGnc(wire::kBoardControlWord)));
  // Header fields are read with relaxed atomic loads because the mapping is shared with other
  // processes that may change them meanwhile.
  add("fail read     %s\n", __atomic_load_n(&h.failRead, __ATOMIC_RELAXED) ? "on" : "off");
  add("fail write    %s\n", __atomic_load_n(&h.failWrite, __ATOMIC_RELAXED) ? "on" : "off");
  add("fail control  %xh\n", __atomic_load_n(&h.failControl, __ATOMIC_RELAXED));
  s += "stuck words  ";
  uint32_t n = __atomic_load_n(&h.stuckCount, __ATOMIC_RELAXED);
  // The count is capped at the array size so a bad count never reads past stuckWords.
  if (n > wire::kMaxStuckWords) n = wire::kMaxStuckWords;
  for (uint32_t i = 0; i < n; ++i) add(" %u", __atomic_load_n(&h.stuckWords[i], __ATOMIC_RELAXED));
  s += n ? "\n" : " none\n";
  add("hw resets     %u\n", m_image.ResetCount());
  add("requests      read %" PRIu64 ", write %" PRIu64 ", control %" PRIu64 "\n", m_image.ReadCount(),
      m_image.WriteCount(), m_image.ControlCount());
  const uint64_t now = platform::MonotonicNs();
  const uint32_t pid = __atomic_load_n(&h.linkPid, __ATOMIC_RELAXED);
  // Nanoseconds to milliseconds, rounded down.
  const unsigned long long idleMs = m_image.LinkIdleNs(now) / 1000000;
  const unsigned long long cycles = __atomic_load_n(&h.linkCycles, __ATOMIC_RELAXED);
  switch (m_image.LinkStateAt(now)) {
    case wire::LinkState::kNone:
      s += "link          none: no simulator has driven this device\n";
      break;
    case wire::LinkState::kCycling:
      add("link          cycling: simulator pid %u, cycle %.3g ms, %llu cycles, last %llu ms ago\n", pid,
          h.linkCycleUs / 1000.0, cycles, idleMs);
      break;
    case wire::LinkState::kDown:
      if (pid != 0)
        add("link          NOT CYCLING: simulator pid %u ran no cycle for %llu ms (%llu cycles run)\n", pid, idleMs,
            cycles);
      else
        add("link          NOT CYCLING: no simulator drives it (last cycle %llu ms ago, %llu cycles run)\n", idleMs,
            cycles);
      break;
  }
  // Generation-1 boards: each line's window starts at line × lineWindowWords with control at its
  // first word, status at +1024 and configuration at +1025.
  if (type != nullptr && type->generation == 1) {
    for (int line = 0; line < type->lines; ++line) {
      const uint32_t line0 = static_cast<uint32_t>(line) * type->lineWindowWords;
      add("line %d at %-5u control %04xh status %04xh configuration %04xh\n", line, line0, m_image.PeekWord(line0),
          m_image.PeekWord(line0 + 1024), m_image.PeekWord(line0 + 1025));
    }
    return s;
  }
  // Other boards: one register block per window, windows lineWindowWords apart for multi-line
  // types and 2048 words apart otherwise, numbered line0 / step.
  const uint32_t step = type != nullptr && type->lines > 1 ? type->lineWindowWords : 2048;
  for (uint32_t line0 = 0; line0 < wire::kLinkWords; line0 += step) {
    add("window %u      SCR %04xh SSR %04xh INT0R %04xh INT1R %04xh BCR %04xh\n", line0 / step,
        m_image.PeekWord(line0 + wire::kSCR), m_image.PeekWord(line0 + wire::kSSR),
        m_image.PeekWord(line0 + wire::kINT0R), m_image.PeekWord(line0 + wire::kINT1R),
        m_image.PeekWord(line0 + wire::kBCR));
  }
  return s;
}

}  // namespace sim
