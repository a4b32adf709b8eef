// Our WebSocket client: a state machine on the main thread that opens a TCP
// connection (TLS for wss), sends the upgrade request, checks the 101
// answer, and then speaks frames. It advances whenever it is asked
// anything, and never blocks but in Wait.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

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
    bool Update(const uint8_t** bytes, int32_t* length, bool* isText) override;
    bool IsClosed() override;

private:
    enum class Stage { Opening, Upgrading, Open, Failed };

    // The most one round of updates (until Update gives nothing) reads from
    // the server: a server that never stops sending cannot hold a frame.
    static constexpr size_t kReadPerRound = size_t(1) << 20;

    // The most bytes of queued frames gathered into one write.
    static constexpr size_t kGatherBytes = size_t(64) << 10;

    struct Outgoing {
        uint8_t opcode;
        std::vector<uint8_t> frame;
        size_t written = 0;
    };

    // The key and the upgrade request; false (and failed) when they cannot be made.
    bool MakeRequest(const char* subProtocol);
    void Advance();
    void Upgrade();
    void Fail(const std::string& reason);
    void Lose();
    // One chunk from the server into the reader, within the round's budget;
    // false when nothing was read.
    bool ReadChunk();
    // The queued frames, as many as one write takes, gathered into it.
    void WriteQueued();
    // Drops the frames the write took whole and moves into the one it cut.
    void Written(size_t count);
    void Queue(uint8_t opcode, const uint8_t* bytes, size_t length);
    // One pong for the latest ping of what was read; a pong still waiting
    // whole takes the new payload.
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
    bool m_closed = false;
    WebSocketReader m_reader;
    size_t m_readBudget = kReadPerRound;
    std::deque<Outgoing> m_queue;
    std::vector<uint8_t> m_gathered;
    bool m_pingWaiting = false;
    std::vector<uint8_t> m_pingPayload;
    std::vector<uint8_t> m_delivered;
};
