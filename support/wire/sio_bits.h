// The serial unit's words: each channel takes four IDs, three data words (byte 2k in the low and
// byte 2k+1 in the high byte of word k) and a control word (output) with its status word (input).
// libVexa's serial unit and the simulator's model both speak in these bits.
#pragma once

#include <cstdint>

namespace wire::sio {

inline constexpr int kFrameBytes = 6;       // bytes in one frame's three data words

// Control word, master -> unit.
inline constexpr uint16_t kConfigBits = 0x003F;     // baud rate, bits, parity, stop bits
inline constexpr uint16_t kConfigStrobe = 0x0040;   // rising edge: the unit latches the configuration
inline constexpr uint16_t kSendCountBits = 0x0700;  // bytes of the frame offered for sending
inline constexpr int kCountShift = 8;               // the count bits' place, in both words
inline constexpr uint16_t kErrorReset = 0x0800;     // rising edge: the unit clears both error bits
inline constexpr uint16_t kReceiveAck = 0x4000;     // the master took the offered frame
inline constexpr uint16_t kSendRequest = 0x8000;    // the frame in the data words is to be sent

// Status word, unit -> master.
inline constexpr uint16_t kReceiveCountBits = 0x0700;  // bytes of the frame offered to the master
inline constexpr uint16_t kReceiveError = 0x0800;
inline constexpr uint16_t kSendError = 0x1000;
inline constexpr uint16_t kDataReady = 0x4000;  // a received frame is in the data words
inline constexpr uint16_t kSendAck = 0x8000;    // the unit took the frame of the send request

}  // namespace wire::sio
