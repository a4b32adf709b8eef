// Handing a received packet to the game as a buffer in a Networking event.
#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Networking/Console_HexDump.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kBufferFixed = 0;

// The payload of a framed packet whose length lies within the block; the
// whole block otherwise.
int32_t PayloadOffset(const uint8_t* block, int32_t length, int32_t* payloadLength)
{
    *payloadLength = length;
    if (length < int32_t(kFramedHeaderSize))
        return 0;
    if (ReadWord(block) != kFramedMagic || ReadWord(block + 4) != kFramedHeaderSize)
        return 0;
    const int32_t announced = int32_t(ReadWord(block + 8));
    if (announced < 0 || announced > length - int32_t(kFramedHeaderSize))
        return 0;
    *payloadLength = announced;
    return int32_t(kFramedHeaderSize);
}

// A fixed buffer of the bytes, as buffer_create makes one, filled without
// being cleared first. Its block holds the alignment's byte beyond the size,
// as the buffer counts on.
int32_t NewFixedBuffer(const uint8_t* bytes, int32_t size)
{
    auto* block = static_cast<uint8_t*>(LX_ALLOC(uint64_t(size) + 1, false));
    if (size > 0)
        std::memcpy(block, bytes, size_t(size));
    return Buffer_CreateFromMemory(block, size, true, kBufferFixed, 1);
}

}  // namespace

// A packet that is the whole of the last stream read and fills at least half
// the receive buffer takes the buffer's block as it is; the socket reads on
// into a new one. Smaller packets are copied, so that no buffer holds much
// more memory than its bytes.
bool vxSocket::MayLendReceiveBuffer(const uint8_t* packet, int32_t length, int32_t payloadLength) const
{
    return packet == receiveBuffer && length == receivedLength && length < receiveSize &&
        int64_t(payloadLength) * 2 >= receiveSize;
}

int32_t vxSocket::LendReceiveBuffer(int32_t offset, int32_t payloadLength)
{
    uint8_t* block = receiveBuffer;
    receiveBuffer = static_cast<uint8_t*>(LX_ALLOC(uint64_t(receiveSize), false));
    receivedLength = 0;
    return Buffer_CreateWithinBlock(block, offset, payloadLength);
}

void vxSocket::Deliver(int32_t length, const uint8_t* block, int32_t messageType)
{
    const uint8_t* source = block ? block : receiveBuffer;
    if (g_CommandLine.networkDebug) {
        g_pDebugConsole->Output("RCV : ");
        Console_HexDump(source, length);
    }
    int32_t payloadLength = 0;
    const int32_t offset = PayloadOffset(source, length, &payloadLength);
    const int32_t buffer = MayLendReceiveBuffer(source, length, payloadLength)
        ? LendReceiveBuffer(offset, payloadLength)
        : NewFixedBuffer(source + offset, payloadLength);
    Network_PostDataEvent(id, buffer, payloadLength, messageType);
}
