/*
 * Runs the client end of a WebSocket over a non-blocking stream, moving from opening through the
 * HTTP upgrade to frames. Advance carries the stage on, and both the polling calls and Update go
 * through it. Outgoing frames are masked into m_outgoing, or into m_held until ReleaseHeld, and
 * WriteQueued passes them to the stream; incoming bytes go through the reader, from which Update
 * takes events. Fail ends an attempt that never opened, while Lose ends an open connection. Both
 * drop the stream, so code that calls them must not touch it afterwards.
 */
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
#include "Platform/Support_Various.h"

namespace {

constexpr size_t kReadChunk = 16384;

// Copies the four bytes as they lie, with no change of byte order.
uint32_t AddressWord(const host::SocketAddressV4& address)
{
    uint32_t word;
    memcpy(&word, address.address, sizeof word);
    return word;
}

// The queue's write to the stream, a piece at a time.
int64_t WriteToStream(void* stream, const host::SocketPiece* pieces, int count)
{
    // Stops at the first short write so that no later piece overtakes an earlier one. For pieces
    // of 10 and 100 bytes, a stream that takes 10 and then 40 gives 50. An error after some bytes
    // were taken still reports those bytes.
    int64_t taken = 0;
    for (int i = 0; i < count; ++i) {
        const int sent = static_cast<host::ClientStream*>(stream)->Write(pieces[i].bytes, pieces[i].length);
        if (sent < 0)
            return taken > 0 ? taken : -1;
        taken += sent;
        if (size_t(sent) < pieces[i].length)
            break;
    }
    return taken;
}

}  // namespace

StreamWebSocketClient::StreamWebSocketClient(int32_t socketId, const WebSocketURL& url, const char* subProtocol)
    : m_socketId(socketId), m_url(url)
{
    // MakeRequest has already called Fail, so the object exists but reports state 2.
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

StreamWebSocketClient::~StreamWebSocketClient()
{
    DropQueues();
}

void StreamWebSocketClient::DropQueues()
{
    Outgoing_Clear(&m_outgoing);
    Outgoing_Clear(&m_held);
}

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

// m_closed stays false here: the failure shows through ConnectState as 2, not through IsClosed.
void StreamWebSocketClient::Fail(const std::string& reason)
{
    g_pDebugConsole->Output("Socket(%d): WebSocket connection failed\n", m_socketId);
    g_pDebugConsole->Output("Socket(%d): %s\n", m_socketId, reason.c_str());
    m_stage = Stage::Failed;
    m_stream.reset();
    DropQueues();
}

// The stage stays Open, so ConnectState still gives 1 and IsClosed tells of the loss. It may run
// again after the server's Close; the m_closed test then keeps the message from being printed
// twice.
void StreamWebSocketClient::Lose()
{
    // A server still owed frames learns that they will not come.
    if (m_stream && m_outgoing.waiting > 0)
        m_stream->Abort();
    // The queue is emptied only after its count has decided whether to abort.
    DropQueues();
    m_closing = Closing::No;
    m_stream.reset();
    if (m_closed)
        return;
    g_pDebugConsole->Output("Socket(%d) - Lost connection to %s\n", m_socketId, m_url.host.c_str());
    m_closed = true;
    m_pingWaiting = false;
}

// m_closed stops new sends at once, yet frames already in m_outgoing still go out ahead of the
// answer. The answer carries no status.
void StreamWebSocketClient::AnswerClose()
{
    g_pDebugConsole->Output("Socket(%d) - Lost connection to %s\n", m_socketId, m_url.host.c_str());
    m_closed = true;
    m_pingWaiting = false;
    // Frames held for a handshake that cannot end now never go.
    Outgoing_Clear(&m_held);
    Queue(kWebSocketOpClose, nullptr, 0);
    // Must be set before Close runs: with m_closed true, WriteQueued works only while Answering.
    m_closing = Closing::Answering;
    Close();
}

void StreamWebSocketClient::Close()
{
    if (m_closing == Closing::Answering) {
        // WriteQueued can call Lose, which sets Closing::No and drops the stream, so the state is
        // tested again before m_stream is used.
        WriteQueued();
        if (m_closing == Closing::Answering && m_outgoing.waiting == 0 && m_stream->ShutdownSend())
            m_closing = Closing::Draining;
    }
    if (m_closing != Closing::Draining)
        return;
    // What the server still sends is dropped: a close with bytes unread
    // would reset the connection, and the server could lose the answer.
    char sink[kReadChunk];
    // Bounded, so a server that keeps sending cannot hold the caller here; the next Advance goes
    // on draining.
    for (size_t dropped = 0; dropped < kReadPerRound;) {
        const int got = m_stream->Read(sink, sizeof sink);
        // A negative read ends the drain, and Lose releases the stream.
        if (got < 0)
            Lose();
        if (got <= 0)
            return;
        dropped += size_t(got);
    }
}

// The stages are tested one after another, not as alternatives, so a single call can go from
// opening to writing frames. In Failed nothing runs, as there is no stream.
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
    else if (m_stage == Stage::Open)
        Close();
}

// Can stop at any point and go on at the next call: m_requestSent marks how much of the request
// went, and m_answer gathers the reply.
void StreamWebSocketClient::Upgrade()
{
    while (m_requestSent < m_request.size()) {
        const int sent = m_stream->Write(m_request.data() + m_requestSent, m_request.size() - m_requestSent);
        if (sent < 0) {
            Fail("the upgrade request could not be sent");
            return;
        }
        // The stream takes no more for now, and the answer is not read until the whole request has
        // gone.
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
        // The gathered answer is read from its start each time, since its head may arrive in
        // several chunks.
        const HandshakeAnswer answer = WebSocketHandshake_ReadAnswer(m_answer.data(), m_answer.size(), m_key, &used,
                                                                     &reason);
        if (answer == HandshakeAnswer::Refused) {
            g_pDebugConsole->Output("Socket(%d): WebSocket upgrade failed (%s)\n", m_socketId, reason.c_str());
            Fail(reason);
            return;
        }
        if (answer == HandshakeAnswer::Accepted) {
            // Bytes behind the head are already frames. If 150 bytes came and the head used 129,
            // the other 21 go to the reader; dropping them would put it out of step.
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
    // Never asks for more than the budget left, so the subtraction below cannot wrap.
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
    // A closed connection writes only while the answer to the server's Close is on its way.
    if (m_stage != Stage::Open || (m_closed && m_closing != Closing::Answering))
        return;
    const int64_t now = Timing_Microseconds();
    for (;;) {
        // Flushing may bring m_taken up to m_pongEnd, which frees the waiting pong; it is then
        // queued and the loop flushes again. AnswerPing clears m_pingWaiting, so this ends.
        const int64_t taken = Outgoing_Flush(&m_outgoing, WriteToStream, m_stream.get());
        if (taken < 0) {
            Lose();
            return;
        }
        m_taken += taken;
        // The pong held back goes out behind the one the stream has now taken.
        if (!m_pingWaiting || m_taken < m_pongEnd)
            break;
        AnswerPing();
    }
    if (Outgoing_Stalled(m_outgoing, now, g_OutgoingTimeOut))
        Lose();
}

// Each frame gets a fresh random key, as the protocol asks of clients.
void StreamWebSocketClient::Queue(Outgoing* queue, uint8_t opcode, const uint8_t* bytes, size_t length)
{
    uint8_t key[4];
    RAND_bytes(key, sizeof key);
    uint8_t header[kWebSocketHeaderCap];
    const uint32_t headerLength = WebSocket_PutHeader(header, opcode, length, key);
    Outgoing_Append(queue, header, headerLength);
    // The payload is masked on its way into the queue, never copied twice.
    for (size_t done = 0; done < length;) {
        // The room given may be shorter than the payload, so it is filled in turns. The key index
        // runs on across them: after a first room of 5 bytes, byte 5 uses key[1].
        int64_t room = 0;
        uint8_t* at = Outgoing_Room(queue, &room);
        const size_t count = std::min(size_t(room), length - done);
        for (size_t i = 0; i < count; ++i)
            at[i] = bytes[done + i] ^ key[(done + i) & 3];
        Outgoing_Commit(queue, int64_t(count));
        done += count;
    }
}

// Counts the whole frame, header included: a 10-byte payload has a 6-byte masked header, so
// m_queued grows by 16. Without the header, m_taken and m_pongEnd would not match.
void StreamWebSocketClient::Queue(uint8_t opcode, const uint8_t* bytes, size_t length)
{
    const int64_t before = m_outgoing.waiting;
    Queue(&m_outgoing, opcode, bytes, length);
    m_queued += m_outgoing.waiting - before;
}

// With the last pong ending at 500 and 480 bytes taken, a new ping waits. A later one replaces its
// payload, so one pong answers both.
void StreamWebSocketClient::AnswerPing()
{
    if (!m_pingWaiting || m_taken < m_pongEnd)
        return;
    m_pingWaiting = false;
    Queue(kWebSocketOpPong, m_pingPayload.data(), m_pingPayload.size());
    // The pong was just added at the tail, so the total queued is where it ends.
    m_pongEnd = m_queued;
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
    // Below 0 this deadline is never read.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        Advance();
        if (ConnectState() != 0)
            return ConnectState();
        int32_t left = -1;
        if (milliseconds >= 0) {
            left = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            // Less than a millisecond left counts as none. With 0 given, Advance runs once and the
            // call returns.
            if (left <= 0)
                return 0;
        }
        // Room to write matters only while part of the request is unsent; otherwise the wait is
        // for the server. The stream exists here, since a failed state has returned above.
        m_stream->Wait(left, m_stage == Stage::Upgrading && m_requestSent < m_request.size());
    }
}

bool StreamWebSocketClient::Send(const uint8_t* bytes, int32_t length, bool text)
{
    if (m_closed) {
        g_pDebugConsole->Output("Attempted to send packet on closed WebSocket\n");
        return false;
    }
    if (m_stage == Stage::Failed || length < 0)
        return false;
    // The masked header counts towards the bound along with the payload.
    const int64_t frame = WebSocket_HeaderLength(uint64_t(length), true) + int64_t(length);
    // What would wait is the whole frame unless the stream would take some of it now.
    const bool takesNow = m_released && m_stage == Stage::Open && m_outgoing.waiting == 0 &&
        Outgoing_Total() + frame > g_OutgoingBound;
    // The stream's room is asked for only when nothing waits ahead and the frame would pass the
    // bound; otherwise it counts as 0.
    if (!Outgoing_Admits(m_socketId, frame, takesNow ? m_stream->SendRoom() : 0))
        return false;
    const uint8_t opcode = text ? kWebSocketOpText : kWebSocketOpBinary;
    if (!m_released) {
        Queue(&m_held, opcode, bytes, size_t(length));
        return true;
    }
    Queue(opcode, bytes, size_t(length));
    WriteQueued();
    // The write itself may have lost the connection, and the frame with it.
    return !m_closed;
}

// Goes into m_outgoing even before ReleaseHeld, and so ahead of the held frames.
bool StreamWebSocketClient::SendProtocol(const uint8_t* bytes, int32_t length)
{
    if (m_closed || m_stage != Stage::Open || length < 0)
        return false;
    Queue(kWebSocketOpBinary, bytes, size_t(length));
    WriteQueued();
    return !m_closed;
}

void StreamWebSocketClient::ReleaseHeld()
{
    m_released = true;
    // Held frames were not yet counted in m_queued. They are added before the splice, while m_held
    // still has its count.
    m_queued += m_held.waiting;
    Outgoing_Splice(&m_outgoing, &m_held);
    WriteQueued();
}

// Call it until it gives false: that ends the round and, in the usual case, refills the budgets.
bool StreamWebSocketClient::Update(const uint8_t** bytes, int32_t* length, bool* isText)
{
    Advance();
    for (;;) {
        if (m_framesLeft == 0) {
            // The rest waits in the reader for the next round.
            AnswerPing();
            WriteQueued();
            return EndRound();
        }
        const WebSocketReaderEvent event = WebSocketReader_Next(&m_reader);
        // Each event but None costs one, so tiny frames run into this limit even when few bytes
        // were read.
        if (event != WebSocketReaderEvent::None)
            --m_framesLeft;
        switch (event) {
        // The reader has no whole event left, so the pong and the queue go out before more is
        // read; a chunk read sends the loop round again.
        case WebSocketReaderEvent::None:
            AnswerPing();
            WriteQueued();
            if (ReadChunk())
                break;
            return EndRound();
        case WebSocketReaderEvent::Message:
            // The swap keeps the message valid while the reader goes on, and gives it the old
            // buffer to reuse.
            m_delivered.swap(m_reader.payload);
            *bytes = m_delivered.data();
            *length = int32_t(m_delivered.size());
            *isText = m_reader.isText;
            return true;
        // Frames read before a loss are still taken out of the reader, but once closed no pong is
        // owed.
        case WebSocketReaderEvent::Ping:
            // Answered once the frames read so far are taken: only the latest ping needs its pong.
            m_pingWaiting = !m_closed;
            m_pingPayload.swap(m_reader.payload);
            break;
        case WebSocketReaderEvent::Frame:
            break;
        case WebSocketReaderEvent::Close:
            // Whatever followed the Close frame is dropped with the old reader.
            m_reader = WebSocketReader{};
            if (!m_closed)
                AnswerClose();
            return false;
        case WebSocketReaderEvent::Fail:
            // A broken frame or one past the payload cap: nothing more is read.
            Lose();
            m_reader = WebSocketReader{};
            return false;
        }
    }
}

bool StreamWebSocketClient::EndRound()
{
    m_readBudget = kReadPerRound;
    m_framesLeft = kFramesPerRound;
    return false;
}

bool StreamWebSocketClient::IsClosed()
{
    return m_closed;
}

int64_t StreamWebSocketClient::Unsent()
{
    return m_outgoing.waiting;
}

int64_t StreamWebSocketClient::Abandon()
{
    // Summed before the queues are emptied. Only m_outgoing calls for an abort, because no held
    // frame has begun to go out.
    const int64_t dropped = m_outgoing.waiting + m_held.waiting;
    if (m_stream && m_outgoing.waiting > 0)
        m_stream->Abort();
    DropQueues();
    return dropped;
}

host::ClientStream* StreamWebSocketClient::OpenStream()
{
    // Lose resets the stream but not the stage, so a lost connection gives null here too.
    return m_stage == Stage::Open ? m_stream.get() : nullptr;
}
