// The outgoing queue of a server's clients: a send never waits on a slow
// peer and never leaves part of a packet behind; what the connection cannot
// take now goes out at the server's next polls, in order.
#include <algorithm>
#include <climits>

#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "host/net/Socket.h"

namespace {

// The bytes the connection took now (0 when it takes none), or -1 when the send failed.
int32_t Taken(int32_t sent)
{
    if (sent >= 0)
        return sent;
    return host::SocketLastError() == host::kSocketErrorWouldBlock ? 0 : -1;
}

}  // namespace

int32_t vxSocket::FlushOutgoing()
{
    const int32_t waiting = OutgoingWaiting();
    if (waiting == 0)
        return 0;
    const int32_t sent = Taken(Write(unsent.data + unsentStart, waiting));
    if (sent <= 0)
        return sent;
    // The rest moves down once more than half the queue has gone, so that moving stays linear.
    unsentStart += sent;
    if (unsentStart == unsent.used) {
        unsent.Clear();
        unsentStart = 0;
    } else if (unsentStart > unsent.used / 2) {
        unsent.Assign(unsent.data + unsentStart, OutgoingWaiting());
        unsentStart = 0;
    }
    return sent;
}

int32_t vxSocket::QueueSend(const uint8_t* first, int32_t firstLength, const uint8_t* second, int32_t secondLength)
{
    if (int64_t(firstLength) + secondLength > INT32_MAX)
        return -1;
    int32_t sent = 0;
    if (OutgoingWaiting() == 0) {
        sent = Taken(secondLength > 0
                         ? host::SocketSendJoined(handle, first, firstLength, second, secondLength, ioFlags)
                         : Write(first, firstLength));
        if (sent < 0)
            return -1;
    }
    const int32_t firstRest = std::max(firstLength - sent, 0);
    const int32_t secondRest = secondLength - std::max(sent - firstLength, 0);
    const int64_t needed = int64_t(unsent.used) + firstRest + secondRest;
    if (needed > INT32_MAX)
        return -1;
    // Grows by half again at least, so that many small sends to a slow peer stay linear.
    if (needed > unsent.capacity)
        unsent.Reserve(
            int32_t(std::min<int64_t>(std::max<int64_t>(needed, int64_t(unsent.capacity) * 3 / 2), INT32_MAX)));
    unsent.Append(first + (firstLength - firstRest), firstRest);
    unsent.Append(second + (secondLength - secondRest), secondRest);
    return firstLength + secondLength;
}

void vxSocket::LetGo(const char* why, int32_t value)
{
    if (letGo)
        return;
    g_pDebugConsole->Output("Client(%d) let go: %s %d\n", id, why, value);
    letGo = true;
    unsent.Free();
    unsentStart = 0;
}

int32_t vxSocket::WriteStream(const uint8_t* first, int32_t firstLength, const uint8_t* second, int32_t secondLength)
{
    if (!server) {
        if (secondLength > 0)
            return host::SocketSendJoined(handle, first, firstLength, second, secondLength, ioFlags);
        return Write(first, firstLength);
    }
    if (letGo)
        return -1;
    if (FlushOutgoing() < 0) {
        LetGo("send failed, error", host::SocketLastError());
        return -1;
    }
    // The bound counts what still waits once the connection took what it can now.
    if (OutgoingWaiting() > server->outgoingBound) {
        LetGo("bytes left unsent", OutgoingWaiting());
        return -1;
    }
    const int32_t taken = QueueSend(first, firstLength, second, secondLength);
    if (taken < 0)
        LetGo("send failed, error", host::SocketLastError());
    return taken;
}
