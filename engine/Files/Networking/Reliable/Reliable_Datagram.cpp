/*
 * Builds and parses datagrams that open with a little-endian CRC, a type byte and three zero
 * bytes, followed in data and acknowledgements by a sequence number. Senders write the header and
 * payload first and seal last, as the CRC covers every byte after itself. Reading copies nothing:
 * the payload points into the caller's bytes.
 */
#include "Files/Networking/Reliable/Reliable_Datagram.h"

#include <cstring>

#include "Files/Base/Checksum.h"

namespace {

// Bytes 78 56 34 12 give 0x12345678 on a machine of either byte order.
uint32_t LoadLittleWord(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void StoreLittleWord(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

constexpr int32_t kPlainHeaderSize = 8;

}  // namespace

void Reliable_WriteHeader(uint8_t* datagram, ReliableType type, int32_t sequence)
{
    datagram[4] = type;
    memset(datagram + 5, 0, 3);
    StoreLittleWord(datagram + 8, uint32_t(sequence));
}

void Reliable_Seal(uint8_t* datagram, int32_t length)
{
    StoreLittleWord(datagram, CRC32_Update(datagram + 4, length - 4));
}

ReliableDatagram Reliable_Read(const uint8_t* datagram, int32_t length)
{
    ReliableDatagram result;
    if (length < kPlainHeaderSize)
        return result;
    result.crc = LoadLittleWord(datagram);
    if (CRC32_Update(datagram + 4, length - 4) != result.crc) {
        result.verdict = ReliableVerdict::BadCrc;
        return result;
    }
    const uint8_t type = datagram[4];
    if (type == RELIABLE_PLAIN) {
        result.verdict = ReliableVerdict::Plain;
        result.payload = datagram + kPlainHeaderSize;
        result.payloadLength = length - kPlainHeaderSize;
        return result;
    }
    // An unknown type or a cut header keeps the default verdict, though the CRC matched.
    if ((type != RELIABLE_DATA && type != RELIABLE_ACK) || length < RELIABLE_HEADER_SIZE)
        return result;
    result.sequence = int32_t(LoadLittleWord(datagram + 8));
    const int32_t rest = length - RELIABLE_HEADER_SIZE;
    if (type == RELIABLE_DATA) {
        result.verdict = ReliableVerdict::Data;
        result.payload = datagram + RELIABLE_HEADER_SIZE;
        result.payloadLength = rest;
        return result;
    }
    // Each listed number takes four bytes: 12 left over make three, while 10 are refused.
    if (rest % 4 != 0)
        return result;
    result.verdict = ReliableVerdict::Ack;
    result.ackCount = rest / 4;
    return result;
}

// The index must be below the ackCount that Reliable_Read gave; it is not checked here.
int32_t Reliable_AckAt(const uint8_t* datagram, int32_t index)
{
    return int32_t(LoadLittleWord(datagram + RELIABLE_HEADER_SIZE + 4 * index));
}
