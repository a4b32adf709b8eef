// An outgoing TCP connection that never blocks, in the clear or behind TLS.
// TLS verifies the server's chain against the trusted authorities of the
// HTTP transfers (HttpSetTrustedCaFile) and its name against the host name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum class StreamState { Opening, Open, Failed };

class ClientStream {
public:
    virtual ~ClientStream() = default;
    // Carries the connect and the TLS handshake on as far as they go now;
    // Failed comes with the reason.
    virtual StreamState Advance(std::string* reason) = 0;
    // Bytes read; 0 when none are there now; -1 once the peer closed or the
    // connection failed.
    virtual int Read(void* bytes, size_t size) = 0;
    // Bytes taken; 0 when none fit now; -1 once the connection failed.
    virtual int Write(const void* bytes, size_t size) = 0;
    // Waits up to the milliseconds until the stream can make progress.
    virtual void Wait(int milliseconds, bool wantWrite) = 0;
    // Bytes Write would take now without waiting, a lower estimate (SocketSendRoom).
    virtual int64_t SendRoom() = 0;
    // Ends the sending half after what was written, a TLS stream's
    // close_notify first: false while that alert finds no room (call again).
    virtual bool ShutdownSend() = 0;
    // Makes the close reset the connection: a peer still owed bytes reads
    // an error where a plain close would show it a clean end.
    virtual void Abort() = 0;
    // Bytes written that the system still holds, unsent or not yet
    // acknowledged by the peer (SocketUnsentBytes); -1 when that cannot be told.
    virtual int64_t Unsent() = 0;
};

// Starts connecting to the IPv4 address (network byte order) and port;
// null with the reason when no socket can be made.
ClientStream* ClientStream_Open(uint32_t address, uint16_t port, bool secure, const std::string& hostName,
                                std::string* reason);

}  // namespace host
