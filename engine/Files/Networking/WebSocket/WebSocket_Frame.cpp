#include "Files/Networking/WebSocket/WebSocket_Frame.h"

#include <cstring>
#include <random>

namespace {

uint32_t HeaderLength(int32_t n, bool mask)
{
    const uint32_t length = n <= 125 ? 2 : n < 65536 ? 4 : 10;
    return mask ? length + 4 : length;
}

// A peer must not be able to foresee the key (RFC 6455 10.3).
uint32_t MaskKey()
{
    static thread_local std::random_device source;
    return source();
}

uint8_t* PutLength(uint8_t* at, int32_t n, bool mask)
{
    const uint8_t maskBit = mask ? 0x80 : 0;
    if (n <= 125) {
        *at++ = uint8_t(n) | maskBit;
        return at;
    }
    const int bytes = n < 65536 ? 2 : 8;
    *at++ = (bytes == 2 ? 126 : 127) | maskBit;
    for (int i = bytes - 1; i >= 0; --i)
        *at++ = uint8_t(uint64_t(n) >> (8 * i));
    return at;
}

uint64_t BigEndian(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

bool WebSocket_EncodeFrame(uint8_t* destination, int32_t* capacity, const uint8_t* payload, int32_t n, bool mask,
                           bool text)
{
    const int64_t needed = int64_t(HeaderLength(n, mask)) + n;
    if (*capacity < needed) {
        *capacity = int32_t(needed);
        return false;
    }
    uint8_t* at = destination;
    *at++ = text ? 0x81 : 0x82;
    at = PutLength(at, n, mask);
    if (n > 0)
        std::memcpy(at + (mask ? 4 : 0), payload, size_t(n));
    if (mask) {
        const uint32_t key = MaskKey();
        for (int i = 0; i < 4; ++i)
            at[i] = uint8_t(key >> (8 * i));
        WebSocket_Unmask(at + 4, uint64_t(n), at);
    }
    *capacity = int32_t(needed);
    return true;
}

WebSocketHeaderRead WebSocket_ReadFrameHeader(const uint8_t* bytes, uint64_t available, WebSocketFrameHeader* header)
{
    if (available < 2)
        return WebSocketHeaderRead::Incomplete;
    header->first = bytes[0];
    header->fin = (bytes[0] & 0x80) != 0;
    header->opcode = bytes[0] & 0x0F;
    header->masked = (bytes[1] & 0x80) != 0;
    const uint8_t shortLength = bytes[1] & 0x7F;
    const int extra = shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0;
    header->headerLength = 2 + uint32_t(extra) + (header->masked ? 4 : 0);
    if (available < header->headerLength)
        return WebSocketHeaderRead::Incomplete;
    header->payloadLength = extra == 0 ? shortLength : BigEndian(bytes + 2, extra);
    if (header->masked)
        std::memcpy(header->key, bytes + 2 + extra, 4);
    return WebSocketHeaderRead::Complete;
}

void WebSocket_Unmask(uint8_t* payload, uint64_t length, const uint8_t key[4])
{
    for (uint64_t i = 0; i < length; ++i)
        payload[i] ^= key[i & 3];
}
