// Outside text as a WebSocket URL: the parser accepts or refuses it and
// never reads outside it.
#include <cstdint>
#include <cstring>
#include <memory>

#include "Files/Networking/WebSocket/WebSocketClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto text = std::make_unique<char[]>(size + 1);
    memcpy(text.get(), data, size);
    text[size] = '\0';
    WebSocketURL url;
    WebSocketURL::Parse(text.get(), size % 2 == 1, &url);
    return 0;
}
