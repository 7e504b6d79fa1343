// Device files by path, on the platform's device-file mapping.
#include "sim/device.h"

#include <cinttypes>
#include <cstdio>

#include "support/platform/device.h"

namespace sim {

bool Device::PathOf(const std::string& name, std::string* path) {
  return platform::DeviceFilePath(name.c_str(), path);
}

bool Device::MakeDeviceDir() { return platform::MakeDeviceDir(); }

bool Device::Create(const std::string& path, BoardType type, bool replace) {
  Close();
  platform::DeviceFileMapping m;
  if (!platform::MapDeviceFile(path.c_str(), kFileBytes, true, replace, &m, &m_error)) return false;
  m_base = m.base;
  m_bytes = m.bytes;
  DeviceImage::Format(m_base, m_bytes, type);
  m_image = DeviceImage(m_base, m_bytes);
  return true;
}

bool Device::Open(const std::string& path) {
  Close();
  platform::DeviceFileMapping m;
  if (!platform::MapDeviceFile(path.c_str(), kFileBytes, false, false, &m, &m_error)) return false;
  DeviceImage image(m.base, m.bytes);
  if (!image.Valid()) {
    platform::UnmapDeviceFile(&m);
    m_error = 19;  // ENODEV: not a device of this format
    return false;
  }
  m_base = m.base;
  m_bytes = m.bytes;
  m_image = image;
  return true;
}

void Device::Close() {
  if (!m_base) return;
  platform::DeviceFileMapping m;
  m.base = m_base;
  m.bytes = m_bytes;
  platform::UnmapDeviceFile(&m);
  m_base = nullptr;
  m_bytes = 0;
  m_image = DeviceImage();
}

std::string Device::Describe() const {
  if (!m_base) return "(no device)\n";
  const DeviceHeader& h = m_image.Header();
  std::string s;
  char line[256];
  auto add = [&](const char* format, auto... args) {
    std::snprintf(line, sizeof line, format, args...);
    s += line;
  };
  add("board type    %s\n", BoardTypeName(m_image.Type()));
  add("version       %u\n", h.version);
  add("switch        %d (board control word %04xh)\n", m_image.Switch(),
      static_cast<unsigned>(m_image.PeekGnc(kBoardControlWord)));
  add("fail read     %s\n", __atomic_load_n(&h.failRead, __ATOMIC_RELAXED) ? "on" : "off");
  add("fail write    %s\n", __atomic_load_n(&h.failWrite, __ATOMIC_RELAXED) ? "on" : "off");
  add("fail control  %xh\n", __atomic_load_n(&h.failControl, __ATOMIC_RELAXED));
  s += "stuck words  ";
  uint32_t n = __atomic_load_n(&h.stuckCount, __ATOMIC_RELAXED);
  if (n > kMaxStuckWords) n = kMaxStuckWords;
  for (uint32_t i = 0; i < n; ++i) add(" %u", __atomic_load_n(&h.stuckWords[i], __ATOMIC_RELAXED));
  s += n ? "\n" : " none\n";
  add("hw resets     %u\n", m_image.ResetCount());
  add("requests      read %" PRIu64 ", write %" PRIu64 ", control %" PRIu64 "\n", m_image.ReadCount(),
      m_image.WriteCount(), m_image.ControlCount());
  for (uint32_t line0 = 0; line0 < kLinkWords; line0 += 2048) {
    add("window %u      SCR %04xh SSR %04xh INT0R %04xh INT1R %04xh BCR %04xh\n", line0 / 2048,
        m_image.PeekWord(line0 + 704), m_image.PeekWord(line0 + 705), m_image.PeekWord(line0 + 707),
        m_image.PeekWord(line0 + 708), m_image.PeekWord(line0 + 711));
  }
  return s;
}

}  // namespace sim
