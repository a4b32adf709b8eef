// Outside bytes as what a WebSocket server sends our client, cut into two
// reads: the frame reader must never read outside them, whatever lengths
// and opcodes they announce.
#include <cstdint>
#include <cstring>
#include <memory>

#include "Files/Networking/WebSocket/WebSocket_ClientReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const size_t cut = size ? data[0] % (size + 1) : 0;
    WebSocketReader reader;
    for (const auto& [start, length] : {std::pair<size_t, size_t>{0, cut}, {cut, size - cut}}) {
        auto piece = std::make_unique<uint8_t[]>(length);
        memcpy(piece.get(), data + start, length);
        WebSocketReader_Add(&reader, piece.get(), length);
        for (int events = 0; events < 1000; ++events) {
            const WebSocketReaderEvent event = WebSocketReader_Next(&reader);
            if (event == WebSocketReaderEvent::None || event == WebSocketReaderEvent::Fail ||
                event == WebSocketReaderEvent::Close)
                break;
        }
    }
    return 0;
}
