// The client's side of the received frames: bytes from the server go in,
// whole messages (fragments joined), pings and the close come out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class WebSocketReaderEvent {
    // Nothing more in the bytes received so far.
    None,
    Message,
    // A ping whose payload the pong carries back.
    Ping,
    // A frame taken that asks nothing of the caller: a fragment joined to
    // the message being received, or a pong.
    Frame,
    Close,
    // A frame that breaks the protocol or a message over the payload cap:
    // the connection ends.
    Fail,
};

struct WebSocketReader {
    std::vector<uint8_t> received;
    size_t consumed = 0;
    // The message being joined from fragments.
    std::vector<uint8_t> fragments;
    bool inMessage = false;
    bool fragmentsAreText = false;
    // What the last Message or Ping event carries, valid until the next call.
    std::vector<uint8_t> payload;
    bool isText = false;
};

void WebSocketReader_Add(WebSocketReader* reader, const uint8_t* bytes, size_t length);
WebSocketReaderEvent WebSocketReader_Next(WebSocketReader* reader);
