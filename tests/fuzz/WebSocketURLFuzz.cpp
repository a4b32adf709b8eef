// Outside text as a WebSocket URL: the parser accepts or refuses it and
// never reads outside it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "Files/Networking/WebSocket_URLText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto text = std::make_unique<char[]>(size);
    memcpy(text.get(), data, size);
    WebSocketURLParts parts;
    WebSocketURL_Split(std::string_view(text.get(), size), size % 2 == 1, &parts);
    return 0;
}
