// The client's side of the connect handshake: the greeting, the answer and
// the confirmation, each step with its own time-out.
#include <cstring>

#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Platform/Console.h"
#include "Platform/Support_Various.h"

// Moves a client through the handshake one call at a time, returning kHandshakeWaiting instead of
// blocking when bytes are missing. The caller sets handshakeStep to 0 and calls
// ProcessLXSHandshake until it reports done or failed; the step then runs from 0 to 1 to 3.
// ReadExact yields a record whole or not at all, and each wait goes through HandshakeWaiting,
// which holds it against stepStart. A failure closes nothing here: that is the caller's part.
int32_t vxSocket::ReadExact(uint8_t* destination, int32_t n)
{
    if (Socket_IsWebSocketKind(kind)) {
        const uint8_t* bytes = nullptr;
        int32_t length = 0;
        bool isText = false;
        // A connection the server closed brings no more messages.
        if (!webSocket || !webSocket->Update(&bytes, &length, &isText))
            return webSocket && webSocket->IsClosed() ? kReadExactMismatch : kReadExactWaiting;
        // A record must be exactly one message. With n at 12, a message of 13 bytes fails, while
        // on a TCP stream the thirteenth byte would stay for the next read.
        if (length != n)
            return kReadExactMismatch;
        std::memcpy(destination, bytes, size_t(n));
        return kReadExactDone;
    }
    // Once the peer has ended its stream, what waits is all that comes: a
    // record cut short (a refusal, a close) fails at once.
    const bool ended = host::SocketPeerEnded(handle);
    // The end of the stream is asked for before the bytes are counted. The other way round, a last
    // record arriving between the two calls would be taken for one cut short.
    if (BytesAvailable() < n)
        return ended ? kReadExactMismatch : kReadExactWaiting;
    // A short read cannot be retried, as the bytes it took have left the stream, so it counts as a
    // mismatch.
    return Read(destination, n, 0) == n ? kReadExactDone : kReadExactMismatch;
}

// Called whenever a step lacks its bytes. The division drops part milliseconds: with a limit of
// 5000, an age of 5,000,999 microseconds still waits and 5,001,000 fails.
int32_t vxSocket::HandshakeWaiting()
{
    const int64_t now = Timing_Microseconds();
    if ((now - stepStart) / 1000 <= g_network_connect_timeout)
        return kHandshakeWaiting;
    // Step 3 is logged as step 2, the second of the two steps that wait for the server.
    const char* line = handshakeStep == 1 ? "Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n"
                                          : "Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n";
    g_pDebugConsole->Output(line, id, static_cast<long long>(stepStart), static_cast<long long>(now));
    return kHandshakeFailed;
}

int32_t vxSocket::ProcessLXSHandshake()
{
    if (handshakeStep == 0) {
        if (!handshakeWanted) {
            g_pDebugConsole->Output("ProcessLXSHandshake shouldn't happen %d\n", id);
            return kHandshakeDone;
        }
        // Timed from here and not from connectStart, so a slow connect does not eat into the
        // greeting's time.
        stepStart = Timing_Microseconds();
        g_pDebugConsole->Output("Starting LXS handshake for socket(%d) at t=%lld\n", id,
                                static_cast<long long>(stepStart));
        handshakeStep = 1;
        return kHandshakeWaiting;
    }
    if (handshakeStep == 1) {
        uint8_t greeting[kHandshakeGreetingSize];
        const int32_t read = ReadExact(greeting, kHandshakeGreetingSize);
        if (read == kReadExactWaiting)
            return HandshakeWaiting();
        // The mismatch test comes first because the greeting may then be unfilled and must not be
        // compared.
        if (read == kReadExactMismatch || std::memcmp(greeting, kHandshakeGreeting, kHandshakeGreetingSize) != 0) {
            g_pDebugConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", id);
            return kHandshakeFailed;
        }
        uint8_t answer[kHandshakeAnswerSize];
        WriteWord(answer, kHandshakeWordA);
        WriteWord(answer + 4, kHandshakeWordB);
        // The third word carries the answer's own size, as the confirmation's third word does
        // below.
        WriteWord(answer + 8, kHandshakeAnswerSize);
        WriteWord(answer + 12, 0);
        // The answer goes ahead of the script's bytes, which wait for the handshake's end.
        const bool sent = Socket_IsWebSocketKind(kind) ? webSocket->SendProtocol(answer, kHandshakeAnswerSize)
                                                       : Write(answer, kHandshakeAnswerSize) == kHandshakeAnswerSize;
        // On TCP an answer taken only in part counts as a failure too, since the rest is not sent
        // later.
        if (!sent) {
            g_pDebugConsole->Output("Socket(%d): Handshake step 1 failed (send error).\n", id);
            return kHandshakeFailed;
        }
        g_pDebugConsole->Output("Socket(%d): Handshake step 1 completed.\n", id);
        handshakeStep = 3;
        // A fresh stamp gives the confirmation a full time-out of its own, however long the
        // greeting took.
        stepStart = Timing_Microseconds();
        return HandshakeWaiting();
    }
    if (handshakeStep != 3)
        return kHandshakeWaiting;
    uint8_t confirmation[kHandshakeConfirmationSize];
    const int32_t read = ReadExact(confirmation, kHandshakeConfirmationSize);
    if (read == kReadExactWaiting)
        return HandshakeWaiting();
    // A mismatch skips this block and ends in the same failure as wrong contents, only without the
    // line that logs the three words.
    if (read == kReadExactDone) {
        const uint32_t first = ReadWord(confirmation);
        const uint32_t second = ReadWord(confirmation + 4);
        const uint32_t size = ReadWord(confirmation + 8);
        // Only these first twelve bytes decide; all three words must match.
        if (first == kHandshakeWordC && second == kHandshakeWordD && size == kHandshakeConfirmationSize) {
            g_pDebugConsole->Output("ProcessLXSHandshakeData2 returning true %d\n", id);
            g_pDebugConsole->Output("Socket(%d): Handshake completed.\n", id);
            return kHandshakeDone;
        }
        // The words are printed as signed numbers, so 0xFFFFFFFF shows as -1.
        g_pDebugConsole->Output("ProcessLXSHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", int32_t(first),
                                int32_t(second), int32_t(size));
    }
    g_pDebugConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", id);
    return kHandshakeFailed;
}
