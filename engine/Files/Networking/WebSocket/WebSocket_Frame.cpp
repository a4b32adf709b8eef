/*
 * Writes and reads the binary layout of a frame: two fixed bytes, an optional longer length, an
 * optional four-byte key, then the payload. WebSocket_EncodeFrame sizes the frame with
 * WebSocket_HeaderLength and writes it with WebSocket_PutHeader, so those two must agree on the
 * length limits. WebSocket_ReadFrameHeader is the reverse and leaves the payload to its caller.
 */
#include "Files/Networking/WebSocket/WebSocket_Frame.h"

#include <cstring>
#include <random>

namespace {

// A peer must not be able to foresee the key (RFC 6455 10.3).
uint32_t MaskKey()
{
    static thread_local std::random_device source;
    return source();
}

uint64_t BigEndian(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

uint32_t WebSocket_HeaderLength(uint64_t n, bool masked)
{
    // A payload of 125 bytes gives 2, 126 gives 4 and 65536 gives 10; the key makes the longest
    // 14, which is kWebSocketHeaderCap.
    const uint32_t length = n <= 125 ? 2 : n < 65536 ? 4 : 10;
    return masked ? length + 4 : length;
}

uint32_t WebSocket_PutHeader(uint8_t* header, uint8_t opcode, uint64_t n, const uint8_t* key)
{
    uint8_t* at = header;
    *at++ = uint8_t(0x80 | opcode);
    const uint8_t maskBit = key ? 0x80 : 0;
    if (n <= 125) {
        *at++ = uint8_t(n) | maskBit;
    } else {
        // The marks 126 and 127 announce a length of two or eight bytes, highest byte first: n =
        // 300 is written as 126, 0x01, 0x2C.
        const int bytes = n < 65536 ? 2 : 8;
        *at++ = (bytes == 2 ? 126 : 127) | maskBit;
        for (int i = bytes - 1; i >= 0; --i)
            *at++ = uint8_t(n >> (8 * i));
    }
    if (key) {
        std::memcpy(at, key, 4);
        at += 4;
    }
    return uint32_t(at - header);
}

bool WebSocket_EncodeFrame(uint8_t* destination, int32_t* capacity, const uint8_t* payload, int32_t n, bool mask,
                           bool text)
{
    const int64_t needed = int64_t(WebSocket_HeaderLength(uint64_t(n), mask)) + n;
    // The destination is untouched here, so a caller can ask for the size first: 5 masked bytes
    // need 6 + 5 = 11.
    if (*capacity < needed) {
        *capacity = int32_t(needed);
        return false;
    }
    uint8_t key[4] = {};
    const uint32_t word = mask ? MaskKey() : 0;
    for (int i = 0; i < 4; ++i)
        key[i] = uint8_t(word >> (8 * i));
    const uint8_t opcode = text ? kWebSocketOpText : kWebSocketOpBinary;
    uint8_t* at = destination + WebSocket_PutHeader(destination, opcode, uint64_t(n), mask ? key : nullptr);
    if (n > 0)
        std::memcpy(at, payload, size_t(n));
    // Works on the copy, so the caller's payload keeps its bytes.
    if (mask)
        WebSocket_Unmask(at, uint64_t(n), key);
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
    // A second byte of 0xFE means masked with mark 126, so the header is 2 + 2 + 4 = 8 bytes.
    // Until that many are there, payloadLength and key are not filled in, so header counts only
    // after Complete.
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
    // Xor undoes itself, so the same loop masks and unmasks. The key starts at byte 0 on every
    // call, so a payload has to be passed whole.
    for (uint64_t i = 0; i < length; ++i)
        payload[i] ^= key[i & 3];
}
