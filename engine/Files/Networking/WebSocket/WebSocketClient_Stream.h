// Our WebSocket client: a state machine on the main thread that opens a TCP
// connection (TLS for wss), sends the upgrade request, checks the 101
// answer, and then speaks frames. It advances whenever it is asked
// anything, and never blocks but in Wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Files/Networking/WebSocket/WebSocket_ClientReader.h"
#include "host/net/ClientStream.h"

class StreamWebSocketClient final : public WebSocketClient {
public:
    StreamWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* subProtocol);
    // Speaks over a stream that is already opening (the tests' scripted streams).
    StreamWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* subProtocol,
                          std::unique_ptr<host::ClientStream> stream);
    ~StreamWebSocketClient() override;

    int32_t PollConnectState() override;
    int32_t Wait(int32_t milliseconds) override;
    bool Send(const uint8_t* bytes, int32_t length, bool text) override;
    bool SendProtocol(const uint8_t* bytes, int32_t length) override;
    void ReleaseHeld() override;
    bool Update(const uint8_t** bytes, int32_t* length, bool* isText) override;
    bool IsClosed() override;
    int64_t Unsent() override;
    int64_t Abandon() override;
    host::ClientStream* OpenStream() override;

private:
    enum class Stage { Opening, Upgrading, Open, Failed };
    // How an open connection ends after the server's Close: the answer
    // waits behind the frames queued before it, then the sending half ends
    // and what the server still sends is dropped until it ends its own.
    enum class Closing { No, Answering, Draining };

    // The most one round of updates (until Update gives nothing) reads from
    // the server, and the most frames it takes (messages, pings, fragments,
    // pongs): a server that never stops sending cannot hold a frame.
    static constexpr size_t kReadPerRound = size_t(1) << 20;
    static constexpr int32_t kFramesPerRound = 16384;

    // The key and the upgrade request; false (and failed) when they cannot be made.
    bool MakeRequest(const char* subProtocol);
    void Advance();
    void Upgrade();
    void Fail(const std::string& reason);
    // The connection is gone: what waits is dropped and the stream closed.
    void Lose();
    // The server's Close: the script's sends end, the answer is queued.
    void AnswerClose();
    // Carries the close on as far as it goes now.
    void Close();
    // One chunk from the server into the reader, within the round's budget;
    // false when nothing was read.
    bool ReadChunk();
    // The round is over: Update gives nothing until the next.
    bool EndRound();
    // Writes the queued frames until the stream takes no more; a stream
    // that took none for the time-out while bytes waited is lost.
    void WriteQueued();
    // One masked frame at the end of the queue given, or of the one written.
    void Queue(Outgoing* queue, uint8_t opcode, const uint8_t* bytes, size_t length);
    void Queue(uint8_t opcode, const uint8_t* bytes, size_t length);
    void DropQueues();
    // One pong for the latest ping of what was read, queued once the
    // stream has taken the pong before it: a server that does not read
    // keeps at most one pong waiting.
    void AnswerPing();
    int32_t ConnectState() const;

    int32_t m_socketId;
    WebSocketURL m_url;
    std::unique_ptr<host::ClientStream> m_stream;
    Stage m_stage = Stage::Opening;
    std::string m_key;
    std::string m_request;
    size_t m_requestSent = 0;
    std::string m_answer;
    // The script's side is closed: the server's Close came, or the connection was lost.
    bool m_closed = false;
    Closing m_closing = Closing::No;
    WebSocketReader m_reader;
    size_t m_readBudget = kReadPerRound;
    int32_t m_framesLeft = kFramesPerRound;
    Outgoing m_outgoing;
    // The script's frames until the socket is ready for them.
    Outgoing m_held;
    bool m_released = false;
    // Bytes ever queued and ever taken, and where the last pong queued ends.
    int64_t m_queued = 0;
    int64_t m_taken = 0;
    int64_t m_pongEnd = 0;
    bool m_pingWaiting = false;
    std::vector<uint8_t> m_pingPayload;
    std::vector<uint8_t> m_delivered;
};
