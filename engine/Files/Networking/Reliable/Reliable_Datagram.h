// The datagrams of reliable UDP (little-endian words): a CRC-32 of every
// byte from offset 4 on, the type at offset 4 with three zero bytes, then
// for data and acknowledgements a sequence number at offset 8 and the
// payload, or the acknowledged sequence numbers, from offset 12.
#pragma once

#include <cstdint>

enum ReliableType : uint8_t {
    RELIABLE_PLAIN = 0,
    RELIABLE_DATA = 1,
    RELIABLE_ACK = 2,
};

constexpr int32_t RELIABLE_HEADER_SIZE = 12;

enum class ReliableVerdict { Plain, Data, Ack, BadCrc, Malformed };

struct ReliableDatagram {
    ReliableVerdict verdict = ReliableVerdict::Malformed;
    // The CRC word it carries: the same for every copy of one datagram.
    uint32_t crc = 0;
    int32_t sequence = 0;
    // Plain and data: the payload.
    const uint8_t* payload = nullptr;
    int32_t payloadLength = 0;
    // Acknowledgements: the numbers, RELIABLE_HEADER_SIZE bytes in.
    int32_t ackCount = 0;
};

// Writes the type, its zero bytes and the sequence number.
void Reliable_WriteHeader(uint8_t* datagram, ReliableType type, int32_t sequence);
// Fills in the CRC over the rest of a finished datagram of at least 8 bytes.
void Reliable_Seal(uint8_t* datagram, int32_t length);
// What a received datagram holds. One shorter than its type's header, or an
// acknowledgement whose list is not whole 4-byte numbers, is malformed.
ReliableDatagram Reliable_Read(const uint8_t* datagram, int32_t length);
// The acknowledged number at the index of a datagram that Reliable_Read found an Ack.
int32_t Reliable_AckAt(const uint8_t* datagram, int32_t index);
