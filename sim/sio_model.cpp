// Serial unit: each channel takes four IDs (three data words, then the control/status word); IDs
// left over after the last whole group are idle. A frame is up to 6 bytes in the three data
// words, byte 2k in the low and byte 2k+1 in the high byte of word k.
//
// Control word (master -> unit) and status word (unit -> master, input word of the fourth ID):
//   control bits 0..5 configuration, 6 configuration strobe, 8..10 send byte count,
//           11 error reset strobe, 14 receive acknowledge, 15 send request
//   status  bits 8..10 receive byte count, 11 receive error, 12 send error, 14 data ready,
//           15 send acknowledge
// Send (master to unit): on a send request the unit takes the counted bytes from the send data
// words, passes them on and sets send acknowledge; it clears the acknowledge when the request is
// withdrawn. A send request while the channel cannot take the bytes (its buffers are full) is
// acknowledged once they fit, so nothing is lost. With the send error fault the request is
// answered with the send error bit instead.
// Receive (unit to master): the unit puts up to 6 waiting bytes in the receive data words with
// their count and sets data ready; the receive acknowledge clears data ready, and the next frame
// is offered once the master has withdrawn the acknowledge.
// The rising edge of the configuration strobe latches the configuration; that of the error reset
// strobe clears both error bits (the receive error fault sets its bit again at once).
//
// What a channel is connected to (setting modeN): loopback (default; bytes sent come back as
// received bytes), pty (a pseudo-terminal: bytes sent are written to it, bytes a program writes
// to its terminal side are received; Describe shows its path) or none (bytes sent are dropped).
// Each direction buffers at most kBufferBytes bytes.
//
// Settings (N = 1-based channel, none: all): modeN=loopback|pty|none, senderrorN=on|off,
// rcverrorN=on|off and the common faults (sim/unit_settings.h; delay holds back the send
// acknowledge).
#include <cerrno>
#include <cstdio>
#include <deque>

#include "sim/unit_settings.h"
#include "support/platform/error.h"
#include "support/platform/pty.h"
#include "support/wire/sio_bits.h"

namespace sim {
namespace {

namespace sio = wire::sio;

constexpr size_t kBufferBytes = 4096;

enum class Mode { kLoopback, kPty, kNone };

class SioModel : public UnitModel {
 public:
  explicit SioModel(const std::vector<int>& ids) {
    for (size_t k = 0; k + 4 <= ids.size(); k += 4) {
      m_channels.emplace_back();
      Channel& c = m_channels.back();
      for (int i = 0; i < 3; ++i) c.data[i] = ids[k + i];
      c.ctrlId = ids[k + 3];
    }
  }

  void Cycle(LineWords& words) override {
    for (Channel& ch : m_channels) {
      const uint16_t ctrl = words.Output(ch.ctrlId);
      const uint16_t rising = ctrl & ~ch.lastCtrl;
      ch.lastCtrl = ctrl;
      if (m_faults.silent) continue;
      PumpPty(ch);
      if (rising & sio::kConfigStrobe) ch.config = ctrl & sio::kConfigBits;
      if (rising & sio::kErrorReset) ch.status &= static_cast<uint16_t>(~(sio::kReceiveError | sio::kSendError));
      if (ch.rcvError) ch.status |= sio::kReceiveError;

      if (ctrl & sio::kSendRequest) {
        if (!ch.requestSeen) {
          ch.requestSeen = true;
          ch.sendWait = m_faults.delay;
        }
        if ((ch.status & (sio::kSendAck | sio::kSendError)) == 0) {
          if (ch.sendWait > 0) {
            --ch.sendWait;
          } else if (ch.sendError) {
            ch.status |= sio::kSendError;
          } else if (Accept(ch, words, (ctrl & sio::kSendCountBits) >> sio::kCountShift)) {
            ch.status |= sio::kSendAck;
          }
        }
      } else {
        ch.requestSeen = false;
        ch.status &= static_cast<uint16_t>(~sio::kSendAck);
      }

      if (ch.status & sio::kDataReady) {
        if (ctrl & sio::kReceiveAck) ch.status &= static_cast<uint16_t>(~(sio::kDataReady | sio::kReceiveCountBits));
      } else if ((ctrl & sio::kReceiveAck) == 0 && !ch.toMaster.empty()) {
        Offer(ch, words);
      }
      words.SetInput(ch.ctrlId, ch.status);
      for (int id : {ch.data[0], ch.data[1], ch.data[2], ch.ctrlId}) words.SetStatus(id, m_faults.status);
    }
  }

  bool Set(const std::string& key, const std::string& value, std::string* error) override {
    const std::string keys = "modeN: loopback|pty|none; senderrorN, rcverrorN: on|off; N = channel 1.." +
                             std::to_string(m_channels.size()) + " or none for all";
    return m_faults.ApplySetting(key, value, "SIO", keys, error, [&] {
      std::string name;
      int channel = 0;
      bool on = false;
      if (!SplitChannelKey(key, &name, &channel) || channel > static_cast<int>(m_channels.size())) return false;
      if (name == "mode" && (value == "loopback" || value == "pty" || value == "none")) {
        const Mode mode = value == "loopback" ? Mode::kLoopback : value == "pty" ? Mode::kPty : Mode::kNone;
        bool ok = true;
        ForChannel(m_channels, channel, [&](Channel& c) { ok = ok && SetMode(c, mode, error); });
        return ok;  // SetMode says why it could not
      }
      if ((name == "senderror" || name == "rcverror") && ParseSettingSwitch(value, &on)) {
        const bool send = name == "senderror";
        ForChannel(m_channels, channel, [&](Channel& c) { (send ? c.sendError : c.rcvError) = on; });
        return true;
      }
      return false;
    });
  }

  std::string Describe() const override {
    std::vector<std::string> lines;
    for (size_t i = 0; i < m_channels.size(); ++i) {
      const Channel& c = m_channels[i];
      char line[200];
      const std::string mode = c.mode == Mode::kLoopback ? "loopback"
                               : c.mode == Mode::kNone   ? "none"
                                                         : "pty " + c.pty.Path();
      std::snprintf(
          line, sizeof line,
          "ch %zu ids %d,%d,%d,%d: %s config %02Xh control %04Xh status %04Xh sent %llu received %llu waiting %zu",
          i + 1, c.data[0], c.data[1], c.data[2], c.ctrlId, mode.c_str(), c.config < 0 ? 0 : c.config, c.lastCtrl,
          c.status, static_cast<unsigned long long>(c.sent), static_cast<unsigned long long>(c.received),
          c.toMaster.size());
      std::string text = line;
      if (c.sendError) text += " senderror";
      if (c.rcvError) text += " rcverror";
      if (!c.ptyError.empty()) text += " (" + c.ptyError + ")";
      lines.push_back(text);
    }
    return ChannelLines(lines, m_faults.Condition());
  }


 private:
  struct Channel {
    int data[3] = {};
    int ctrlId = 0;
    Mode mode = Mode::kLoopback;
    std::deque<uint8_t> toMaster;  // bytes waiting to be offered to the master
    std::deque<uint8_t> toPty;     // bytes sent by the master that the pty has not taken yet
    platform::Pty pty;
    std::string ptyError;
    uint16_t status = 0;
    uint16_t lastCtrl = 0;
    int config = -1;
    bool requestSeen = false;
    int sendWait = 0;
    bool sendError = false;
    bool rcvError = false;
    uint64_t sent = 0;      // bytes the master sent
    uint64_t received = 0;  // bytes offered to the master
  };

  static bool SetMode(Channel& ch, Mode mode, std::string* error) {
    if (mode == Mode::kPty && !ch.pty.IsOpen() && !ch.pty.Open()) {
      if (platform::LastErrno() == ENOSYS)
        *error = "SIO: pty mode needs pseudo-terminals, which this system does not have";
      else
        *error = "SIO: cannot make a pseudo-terminal (error " + std::to_string(platform::LastErrno()) + ")";
      return false;
    }
    if (mode != Mode::kPty) {
      ch.pty.Close();
      ch.toPty.clear();
    }
    ch.ptyError.clear();
    ch.mode = mode;
    return true;
  }

  // Takes n (at most 6) bytes from the send data words; false while they do not fit.
  static bool Accept(Channel& ch, const LineWords& words, int n) {
    if (n > 6) n = 6;
    std::deque<uint8_t>* sink = ch.mode == Mode::kLoopback ? &ch.toMaster : ch.mode == Mode::kPty ? &ch.toPty : nullptr;
    if (sink != nullptr && sink->size() + static_cast<size_t>(n) > kBufferBytes) return false;
    for (int b = 0; b < n; ++b) {
      const uint16_t w = words.Output(ch.data[b / 2]);
      if (sink != nullptr) sink->push_back(static_cast<uint8_t>(b % 2 == 0 ? w : w >> 8));
    }
    ch.sent += static_cast<uint64_t>(n);
    if (ch.mode == Mode::kPty) PumpPty(ch);
    return true;
  }

  static void Offer(Channel& ch, LineWords& words) {
    uint8_t bytes[sio::kFrameBytes] = {};
    const size_t n = ch.toMaster.size() < sio::kFrameBytes ? ch.toMaster.size() : sio::kFrameBytes;
    for (size_t b = 0; b < n; ++b) {
      bytes[b] = ch.toMaster.front();
      ch.toMaster.pop_front();
    }
    for (int k = 0; k < 3; ++k) words.SetInput(ch.data[k], static_cast<uint16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8));
    ch.received += n;
    ch.status = static_cast<uint16_t>((ch.status & ~sio::kReceiveCountBits) | n << sio::kCountShift | sio::kDataReady);
  }

  // Moves bytes between the channel's buffers and its pseudo-terminal, without waiting.
  static void PumpPty(Channel& ch) {
    if (ch.mode != Mode::kPty) return;
    uint8_t buffer[512];
    while (!ch.toPty.empty()) {
      size_t n = 0;
      while (n < sizeof buffer && n < ch.toPty.size()) buffer[n] = ch.toPty[n], ++n;
      const int64_t written = ch.pty.Write(buffer, n);
      if (written <= 0) {
        if (written < 0) ch.ptyError = "write error " + std::to_string(platform::LastErrno());
        break;
      }
      ch.toPty.erase(ch.toPty.begin(), ch.toPty.begin() + written);
    }
    while (ch.toMaster.size() < kBufferBytes) {
      const size_t room = kBufferBytes - ch.toMaster.size();
      const int64_t got = ch.pty.Read(buffer, room < sizeof buffer ? room : sizeof buffer);
      if (got <= 0) {
        if (got < 0) ch.ptyError = "read error " + std::to_string(platform::LastErrno());
        break;
      }
      ch.toMaster.insert(ch.toMaster.end(), buffer, buffer + got);
    }
  }

  std::deque<Channel> m_channels;  // a deque: channels own their pty and never move
  UnitFaults m_faults;
};

}  // namespace

std::unique_ptr<UnitModel> MakeSioModel(const UnitWiring& wiring, std::string* error) {
  if (wiring.ids.size() < 4) {
    *error = "SIO: a channel takes 4 IDs, the unit has " + std::to_string(wiring.ids.size());
    return nullptr;
  }
  return std::make_unique<SioModel>(wiring.ids);
}

}  // namespace sim
