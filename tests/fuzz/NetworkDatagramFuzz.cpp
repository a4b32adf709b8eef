// Outside bytes as one datagram: delivery must take a framed payload only
// from within the datagram.
#include <cstdint>

#include "Files/Networking/Socket/vxSocket.h"
#include "tests/fuzz/NetworkFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (netfuzz::Setup(), true);
    (void)ready;
    if (size > (1u << 20))
        return 0;
    {
        vxSocket socket(eSocketType_UDP);
        socket.Deliver(int32_t(size), data, kMessageTypeNone);
    }
    Async_FreeAll();
    return 0;
}
