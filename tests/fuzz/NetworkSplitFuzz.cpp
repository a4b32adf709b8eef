// Outside bytes as a stream over two reads: the splitter must never read
// outside what arrived, and what it keeps must stay under the packet cap.
#include <cstdint>
#include <vector>

#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "tests/fuzz/NetworkFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (netfuzz::Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    const size_t cut = netfuzz::Cut(data, size);
    std::vector<uint8_t> first(data + (size > 0 ? 1 : 0), data + cut);
    std::vector<uint8_t> second(data + cut, data + size);
    // A connected stream, and one whose first bytes are a handshake answer.
    for (const int32_t state : {kSocketStateNew, kSocketStateAwaitingAnswer}) {
        vxSocket socket(eSocketType_TCP);
        socket.state = state;
        socket.SplitPackets(nullptr, first.data(), int32_t(first.size()), kMessageTypeNone);
        socket.SplitPackets(nullptr, second.data(), int32_t(second.size()), kMessageTypeNone);
        if (socket.pendingPackets.used > kPacketCap + int32_t(kFramedHeaderSize))
            __builtin_trap();
    }
    Async_FreeAll();
    return 0;
}
