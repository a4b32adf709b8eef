// RFC 6455 frames: the encoder and the header reader that both ends of a
// WebSocket share.
#pragma once

#include <cstdint>

constexpr uint8_t kWebSocketOpContinuation = 0;
constexpr uint8_t kWebSocketOpText = 1;
constexpr uint8_t kWebSocketOpBinary = 2;
constexpr uint8_t kWebSocketOpClose = 8;
constexpr uint8_t kWebSocketOpPing = 9;
constexpr uint8_t kWebSocketOpPong = 10;

// The longest frame payload taken; a longer one ends the connection.
constexpr uint64_t kWebSocketPayloadCap = 64u << 20;
constexpr uint64_t kWebSocketControlCap = 125;

// The longest frame header: two bytes, an eight-byte length and a mask key.
constexpr uint32_t kWebSocketHeaderCap = 14;

// The length of the header of a frame of n payload bytes.
uint32_t WebSocket_HeaderLength(uint64_t n, bool masked);
// Writes the header of one unfragmented frame with FIN set: the opcode, the
// payload length n and, when a key is given, the mask bit and the key. Its length.
uint32_t WebSocket_PutHeader(uint8_t* header, uint8_t opcode, uint64_t n, const uint8_t* key);

// Encodes one unfragmented frame of n payload bytes when *capacity allows
// (text: opcode 1, else 2); otherwise only sets *capacity to the size needed.
// A mask takes its key from the microsecond clock.
bool WebSocket_EncodeFrame(uint8_t* destination, int32_t* capacity, const uint8_t* payload, int32_t n, bool mask,
                           bool text);

struct WebSocketFrameHeader {
    bool fin = false;
    uint8_t opcode = 0;
    uint8_t first = 0;
    bool masked = false;
    uint8_t key[4] = {};
    uint64_t payloadLength = 0;
    // Bytes of the header, the mask key included.
    uint32_t headerLength = 0;
};

enum class WebSocketHeaderRead { Complete, Incomplete };

// Reads the header at the start of the bytes; Incomplete when they end
// before it does.
WebSocketHeaderRead WebSocket_ReadFrameHeader(const uint8_t* bytes, uint64_t available, WebSocketFrameHeader* header);

// Xors the payload with the key, byte i with key byte i mod 4.
void WebSocket_Unmask(uint8_t* payload, uint64_t length, const uint8_t key[4]);
