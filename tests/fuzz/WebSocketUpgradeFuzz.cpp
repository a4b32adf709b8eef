// Outside bytes as the first packet of a WebSocket server's client: the
// upgrade checks must never read outside the block, whatever its lines hold.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the end is seen by the sanitizers.
    auto block = std::make_unique<char[]>(size);
    memcpy(block.get(), data, size);
    std::string key;
    if (!WebSocketUpgrade_Check(block.get(), size, &key))
        WebSocketUpgrade_Answer(key);
    return 0;
}
