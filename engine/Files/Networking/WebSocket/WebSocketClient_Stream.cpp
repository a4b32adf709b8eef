#include "Files/Networking/WebSocket/WebSocketClient_Stream.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Files/Networking/WebSocket/WebSocket_ClientHandshake.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr size_t kReadChunk = 16384;

uint32_t AddressWord(const host::SocketAddressV4& address)
{
    uint32_t word;
    memcpy(&word, address.address, sizeof word);
    return word;
}

// A masked frame with a fresh key.
std::vector<uint8_t> ClientFrame(uint8_t opcode, const uint8_t* bytes, size_t length)
{
    uint8_t key[4];
    RAND_bytes(key, sizeof key);
    std::vector<uint8_t> frame;
    WebSocket_EncodeClientFrame(opcode, bytes, length, key, &frame);
    return frame;
}

}  // namespace

StreamWebSocketClient::StreamWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* subProtocol)
    : m_socketId(socketId), m_url(url)
{
    if (!MakeRequest(subProtocol))
        return;
    host::SocketAddressV4* address = Winsock_Resolve(url.host.c_str());
    if (!address) {
        Fail("cannot resolve " + url.host);
        return;
    }
    std::string reason;
    m_stream.reset(host::ClientStream_Open(AddressWord(*address), url.port, url.scheme == 1, url.host, &reason));
    MemoryManager_Free(address);
    if (!m_stream)
        Fail(reason);
}

StreamWebSocketClient::StreamWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* subProtocol,
                                             std::unique_ptr<host::ClientStream> stream)
    : m_socketId(socketId), m_url(url), m_stream(std::move(stream))
{
    MakeRequest(subProtocol);
}

StreamWebSocketClient::~StreamWebSocketClient() = default;

bool StreamWebSocketClient::MakeRequest(const char* subProtocol)
{
    m_key = WebSocketHandshake_NewKey();
    if (!m_key.empty() &&
        WebSocketHandshake_Request(m_url.host, m_url.port, m_url.scheme == 1, m_url.path, m_key, subProtocol,
                                   &m_request))
        return true;
    Fail("the upgrade request cannot be made");
    return false;
}

void StreamWebSocketClient::Fail(const std::string& reason)
{
    g_pDebugConsole->Output("Socket(%d): WebSocket connection failed\n", m_socketId);
    g_pDebugConsole->Output("Socket(%d): %s\n", m_socketId, reason.c_str());
    m_stage = Stage::Failed;
    m_stream.reset();
}

void StreamWebSocketClient::Lose()
{
    if (m_closed)
        return;
    g_pDebugConsole->Output("Socket(%d) - Lost connection to %s\n", m_socketId, m_url.host.c_str());
    m_closed = true;
    m_pingWaiting = false;
}

void StreamWebSocketClient::Advance()
{
    if (m_stage == Stage::Opening) {
        std::string reason;
        const host::StreamState state = m_stream->Advance(&reason);
        if (state == host::StreamState::Failed)
            Fail(reason);
        else if (state == host::StreamState::Open)
            m_stage = Stage::Upgrading;
    }
    if (m_stage == Stage::Upgrading)
        Upgrade();
    if (m_stage == Stage::Open && !m_closed)
        WriteQueued();
}

void StreamWebSocketClient::Upgrade()
{
    while (m_requestSent < m_request.size()) {
        const int sent = m_stream->Write(m_request.data() + m_requestSent, m_request.size() - m_requestSent);
        if (sent < 0) {
            Fail("the upgrade request could not be sent");
            return;
        }
        if (sent == 0)
            return;
        m_requestSent += size_t(sent);
    }
    char chunk[kReadChunk];
    for (;;) {
        const int got = m_stream->Read(chunk, sizeof chunk);
        if (got < 0) {
            Fail("the server closed before its answer");
            return;
        }
        if (got == 0)
            return;
        m_answer.append(chunk, size_t(got));
        size_t used = 0;
        std::string reason;
        const HandshakeAnswer answer = WebSocketHandshake_ReadAnswer(m_answer.data(), m_answer.size(), m_key, &used,
                                                                     &reason);
        if (answer == HandshakeAnswer::Refused) {
            g_pDebugConsole->Output("Socket(%d): WebSocket upgrade failed (%s)\n", m_socketId, reason.c_str());
            Fail(reason);
            return;
        }
        if (answer == HandshakeAnswer::Accepted) {
            WebSocketReader_Add(&m_reader, reinterpret_cast<const uint8_t*>(m_answer.data()) + used,
                                m_answer.size() - used);
            m_answer.clear();
            g_pDebugConsole->Output("Socket(%d): WebSocket connection established\n", m_socketId);
            m_stage = Stage::Open;
            return;
        }
    }
}

bool StreamWebSocketClient::ReadChunk()
{
    if (m_stage != Stage::Open || m_closed || m_readBudget == 0)
        return false;
    uint8_t chunk[kReadChunk];
    const int got = m_stream->Read(chunk, std::min(sizeof chunk, m_readBudget));
    if (got < 0) {
        Lose();
        return false;
    }
    if (got == 0)
        return false;
    m_readBudget -= size_t(got);
    WebSocketReader_Add(&m_reader, chunk, size_t(got));
    return true;
}

void StreamWebSocketClient::WriteQueued()
{
    while (!m_queue.empty()) {
        const Outgoing& front = m_queue.front();
        const uint8_t* bytes = front.frame.data() + front.written;
        size_t size = front.frame.size() - front.written;
        if (m_queue.size() > 1 && size < kGatherBytes) {
            m_gathered.assign(bytes, bytes + size);
            for (auto next = m_queue.begin() + 1;
                 next != m_queue.end() && m_gathered.size() + next->frame.size() <= kGatherBytes; ++next)
                m_gathered.insert(m_gathered.end(), next->frame.begin(), next->frame.end());
            bytes = m_gathered.data();
            size = m_gathered.size();
        }
        const int sent = m_stream->Write(bytes, size);
        if (sent < 0) {
            Lose();
            return;
        }
        Written(size_t(sent));
        if (size_t(sent) < size)
            return;
    }
}

void StreamWebSocketClient::Written(size_t count)
{
    while (count > 0) {
        Outgoing& front = m_queue.front();
        const size_t rest = front.frame.size() - front.written;
        if (count < rest) {
            front.written += count;
            return;
        }
        count -= rest;
        m_queue.pop_front();
    }
}

void StreamWebSocketClient::Queue(uint8_t opcode, const uint8_t* bytes, size_t length)
{
    m_queue.push_back(Outgoing{opcode, ClientFrame(opcode, bytes, length), 0});
}

void StreamWebSocketClient::AnswerPing()
{
    if (!m_pingWaiting)
        return;
    m_pingWaiting = false;
    // A server that does not read keeps at most one whole pong waiting here.
    const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [](const Outgoing& queued) {
        return queued.opcode == kWebSocketOpPong && queued.written == 0;
    });
    if (waiting != m_queue.end())
        waiting->frame = ClientFrame(kWebSocketOpPong, m_pingPayload.data(), m_pingPayload.size());
    else
        Queue(kWebSocketOpPong, m_pingPayload.data(), m_pingPayload.size());
    WriteQueued();
}

int32_t StreamWebSocketClient::ConnectState() const
{
    if (m_stage == Stage::Open)
        return 1;
    return m_stage == Stage::Failed ? 2 : 0;
}

int32_t StreamWebSocketClient::PollConnectState()
{
    Advance();
    return ConnectState();
}

int32_t StreamWebSocketClient::Wait(int32_t milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        Advance();
        if (ConnectState() != 0)
            return ConnectState();
        int32_t left = -1;
        if (milliseconds >= 0) {
            left = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0)
                return 0;
        }
        m_stream->Wait(left, m_stage == Stage::Upgrading && m_requestSent < m_request.size());
    }
}

bool StreamWebSocketClient::Send(const uint8_t* bytes, int32_t length, bool text)
{
    if (m_closed) {
        g_pDebugConsole->Output("Attempted to send packet on closed WebSocket\n");
        return false;
    }
    if (m_stage != Stage::Open || length < 0)
        return false;
    Queue(text ? kWebSocketOpText : kWebSocketOpBinary, bytes, size_t(length));
    WriteQueued();
    return !m_closed;
}

bool StreamWebSocketClient::Update(const uint8_t** bytes, int32_t* length, bool* isText)
{
    Advance();
    for (;;) {
        switch (WebSocketReader_Next(&m_reader)) {
        case WebSocketReaderEvent::None:
            AnswerPing();
            if (ReadChunk())
                break;
            m_readBudget = kReadPerRound;
            return false;
        case WebSocketReaderEvent::Message:
            m_delivered.swap(m_reader.payload);
            *bytes = m_delivered.data();
            *length = int32_t(m_delivered.size());
            *isText = m_reader.isText;
            return true;
        case WebSocketReaderEvent::Ping:
            // Answered once the frames read so far are taken: only the latest ping needs its pong.
            m_pingWaiting = !m_closed;
            m_pingPayload.swap(m_reader.payload);
            break;
        case WebSocketReaderEvent::Close:
            if (!m_closed) {
                Queue(kWebSocketOpClose, nullptr, 0);
                WriteQueued();
            }
            Lose();
            m_reader = WebSocketReader{};
            return false;
        case WebSocketReaderEvent::Fail:
            // A broken frame or one past the payload cap: nothing more is read.
            Lose();
            m_reader = WebSocketReader{};
            m_stream.reset();
            return false;
        }
    }
}

bool StreamWebSocketClient::IsClosed()
{
    return m_closed;
}
