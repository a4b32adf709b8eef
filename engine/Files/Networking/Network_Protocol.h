// The engine's own wire words: the framed packet header, the debugger's
// packet header, and the records of the connect handshake.
#pragma once

#include <cstdint>

constexpr uint32_t kFramedMagic = 0xDEADC0DE;
constexpr uint32_t kFramedHeaderSize = 12;
constexpr uint32_t kDebuggerMagic = 0xBE11C0DE;
constexpr uint32_t kDebuggerHeaderSize = 44;
// The smallest total a debugger packet can announce: its three words and a little more.
constexpr int32_t kDebuggerMinimumLength = 16;
// No packet is longer, and no pending store grows past it.
constexpr int32_t kPacketCap = 64 << 20;

// The greeting "LX:Divivi-Connect" with its zero byte.
constexpr char kHandshakeGreeting[] = "LX:Divivi-Connect";
constexpr int32_t kHandshakeGreetingSize = sizeof kHandshakeGreeting;
constexpr char kHandshakeRefusal[] = "LX:BYE";
constexpr int32_t kHandshakeRefusalSize = sizeof kHandshakeRefusal - 1;

// Words A and B answer the greeting; words C and D confirm the answer.
constexpr uint32_t kHandshakeWordA = 0x4C584331;
constexpr uint32_t kHandshakeWordB = 0x0A5E17A1;
constexpr uint32_t kHandshakeWordC = 0x4C585331;
constexpr uint32_t kHandshakeWordD = 0xC0FFEE12;
constexpr int32_t kHandshakeAnswerSize = 16;
constexpr int32_t kHandshakeConfirmationSize = 12;

inline uint32_t ReadWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline void WriteWord(uint8_t* bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(word >> (8 * i));
}
