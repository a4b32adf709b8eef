// Outside bytes as WebSocket frames from a server's client, over two reads:
// unpacking must never read outside what arrived nor allocate from an
// announced size.
#include <cstdint>
#include <vector>

#include "Files/Networking/Socket/vxSocket.h"
#include "tests/fuzz/NetworkFuzzSupport.h"

namespace {

void UnpackAll(vxSocket* socket, std::vector<uint8_t> bytes)
{
    uint8_t* cursor = bytes.data();
    uint8_t* end = bytes.data() + bytes.size();
    uint8_t* message = nullptr;
    int32_t length = 0;
    bool isText = false;
    while (socket->UnpackWebSocket(&cursor, &end, &message, &length, &isText)) {
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < length; ++i)
            sum = uint8_t(sum + message[i]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (netfuzz::Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    const size_t cut = netfuzz::Cut(data, size);
    // A connected client's frames, and a new client's upgrade request with what follows it.
    for (const int32_t state : {kSocketStateConnected, kSocketStateAwaitingUpgrade}) {
        vxSocket socket(eSocketType_ws);
        socket.state = state;
        UnpackAll(&socket, std::vector<uint8_t>(data + (size > 0 ? 1 : 0), data + cut));
        UnpackAll(&socket, std::vector<uint8_t>(data + cut, data + size));
    }
    return 0;
}
