// The client end of a WebSocket connection that sockets of kinds 6 and 7
// talk through, and the address it connects to.
#pragma once

#include <cstdint>
#include <string>

namespace host {
class ClientStream;
}

struct WebSocketURL {
    // 0 ws, 1 wss.
    int32_t scheme = 0;
    std::string host;
    uint16_t port = 0;
    std::string path;

    // False when the text is no ws or wss URL; the scheme defaults to wss
    // when secureByDefault is set, else to ws.
    static bool Parse(const char* text, bool secureByDefault, WebSocketURL* url);
};

class WebSocketClient {
public:
    virtual ~WebSocketClient() = default;
    // 0 still opening, 1 open, 2 failed.
    virtual int32_t PollConnectState() = 0;
    // As PollConnectState, after waiting at most the milliseconds given for
    // the opening to end (below 0: without limit).
    virtual int32_t Wait(int32_t milliseconds) = 0;
    // One of the script's messages, admitted by the bound on what waits to
    // go out. Until ReleaseHeld it is held, behind the connection's own
    // messages; false when it is refused, or the connection failed or closed.
    virtual bool Send(const uint8_t* bytes, int32_t length, bool text) = 0;
    // One binary message of the engine's own protocol once the connection is
    // open: never held, nor refused by the bound.
    virtual bool SendProtocol(const uint8_t* bytes, int32_t length) = 0;
    // The connection is ready for the script's messages: those held go out
    // first, and later ones as they come.
    virtual void ReleaseHeld() = 0;
    // Starts pending sends and receives; true with one whole message, whose
    // bytes stay valid until the next call.
    virtual bool Update(const uint8_t** bytes, int32_t* length, bool* isText) = 0;
    // True once the server has closed the connection.
    virtual bool IsClosed() = 0;
    // Bytes of frames sent that the connection has not taken yet.
    virtual int64_t Unsent() = 0;
    // The connection is given up for a new one: what waits and what is held
    // is dropped, and a server still owed frames reads a reset rather than
    // a clean end in the middle of one. The bytes dropped.
    virtual int64_t Abandon() = 0;
    // The open connection's stream, for its close; none before it opened,
    // once it was lost or failed, and once the close the server began is done.
    virtual host::ClientStream* OpenStream() = 0;
};

// A client that starts opening at once; none when it cannot be made.
WebSocketClient* WebSocketClient_Create(int32_t socketId, const WebSocketURL& url, const char* subProtocol);
