// Sending framed packets, datagrams and WebSocket messages.
#include <cstring>
#include <vector>

#include "Files/Networking/Console_HexDump.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocketClient.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"

namespace {

// Lays down three words of four bytes each. n counts the payload alone, without this header.
void PutHeader(uint8_t* at, int32_t n)
{
    WriteWord(at, kFramedMagic);
    WriteWord(at + 4, kFramedHeaderSize);
    WriteWord(at + 8, uint32_t(n));
}

}  // namespace

int32_t vxSocket::WritePacket(const uint8_t* payload, int32_t n)
{
    // The range is checked first because a negative n would turn into a huge length once cast to
    // size_t.
    if (n < 0 || n > kPacketCap)
        return -1;
    if (g_CommandLine.networkDebug) {
        g_pDebugConsole->Output("WRI : ");
        Console_HexDump(payload, n);
    }
    // The header and the payload go out in one send, without joining them first.
    uint8_t header[kFramedHeaderSize];
    PutHeader(header, n);
    const host::SocketPiece pieces[] = {{header, kFramedHeaderSize}, {payload, size_t(n)}};
    return WriteStream(pieces, 2);
}

int32_t vxSocket::SendToPacket(const char* hostName, int32_t toPort, const uint8_t* payload, int32_t n, bool withHeader)
{
    if (n < 0 || n > kPacketCap)
        return -1;
    const int32_t headerSize = withHeader ? int32_t(kFramedHeaderSize) : 0;
    const int32_t length = n + headerSize;
    // The buffer is sized for both parts before either is written; the payload then starts right
    // behind the header, or at offset 0 without one.
    GrowWriteBuffer(length);
    if (withHeader)
        PutHeader(writeBuffer, n);
    if (n > 0)
        std::memcpy(writeBuffer + headerSize, payload, size_t(n));
    const int32_t result = SendTo(hostName, toPort, writeBuffer, length);
    // Success gives the header and payload together, whatever count SendTo gave, while
    // SendWebSocket reports n alone.
    return result < 0 ? result : length;
}

int32_t vxSocket::SendWebSocket(const uint8_t* payload, int32_t n, bool withHeader, bool text)
{
    // The limit below adds this to n in 64 bits, so a large n cannot wrap past it.
    const int32_t headerSize = withHeader ? int32_t(kFramedHeaderSize) : 0;
    // The frame carries the framed header too: it must be one the readers take.
    if ((!server && !webSocket) || n < 0 || int64_t(n) + headerSize > int64_t(kWebSocketPayloadCap))
        return -1;
    uint8_t framedHeader[kFramedHeaderSize];
    if (withHeader)
        PutHeader(framedHeader, n);
    if (server) {
        // The frame's header, the framed header and the payload go out as they lie.
        uint8_t frameHeader[kWebSocketHeaderCap];
        // No key is passed: in the WebSocket protocol a server's frames go unmasked.
        const uint32_t frameHeaderSize = WebSocket_PutHeader(frameHeader, text ? kWebSocketOpText : kWebSocketOpBinary,
                                                             uint64_t(n) + uint64_t(headerSize), nullptr);
        // Without the framed header the middle piece has length 0, so the unfilled framedHeader is
        // never sent.
        const host::SocketPiece pieces[] = {
            {frameHeader, frameHeaderSize}, {framedHeader, size_t(headerSize)}, {payload, size_t(n)}};
        return WriteStream(pieces, 3) < 0 ? -1 : n;
    }
    if (!withHeader)
        return webSocket->Send(payload, n, text) ? n : -1;
    // The client's Send takes one run of bytes and makes one message of it, so header and payload
    // are joined here first.
    std::vector<uint8_t> joined(framedHeader, framedHeader + kFramedHeaderSize);
    joined.insert(joined.end(), payload, payload + n);
    return webSocket->Send(joined.data(), int32_t(joined.size()), text) ? n : -1;
}
