/*
 * Turns a stream of server bytes, cut at arbitrary places, into events. WebSocketReader_Add
 * appends to received, and WebSocketReader_Next takes at most one frame from the position
 * consumed, so the caller repeats Next until it returns None and then adds more. Data frames pass
 * through JoinData, which gathers them in fragments until one has FIN set; control frames leave
 * that state alone and may come between fragments.
 */
#include "Files/Networking/WebSocket/WebSocket_ClientReader.h"

#include "Files/Networking/WebSocket/WebSocket_Frame.h"

namespace {

bool IsControl(uint8_t opcode)
{
    return opcode >= 8;
}

// Drops what was read once it is most of the store.
void Compact(WebSocketReader* reader)
{
    // Erasing moves the bytes that remain, so it waits until at least half is read: with 100 bytes
    // stored, 40 consumed stay and 50 are dropped.
    if (reader->consumed == 0 || reader->consumed < reader->received.size() / 2)
        return;
    reader->received.erase(reader->received.begin(), reader->received.begin() + ptrdiff_t(reader->consumed));
    reader->consumed = 0;
}

// A data frame's payload added to the message; Message when it completes it.
WebSocketReaderEvent JoinData(WebSocketReader* reader, const WebSocketFrameHeader& header, const uint8_t* payload)
{
    const bool continuation = header.opcode == kWebSocketOpContinuation;
    // A continuation needs an open message, and a text or binary frame needs none open; either
    // mismatch is a protocol error.
    if (continuation != reader->inMessage)
        return WebSocketReaderEvent::Fail;
    if (!continuation) {
        reader->fragments.clear();
        reader->fragmentsAreText = header.opcode == kWebSocketOpText;
    }
    if (reader->fragments.size() + header.payloadLength > kWebSocketPayloadCap)
        return WebSocketReaderEvent::Fail;
    reader->fragments.insert(reader->fragments.end(), payload, payload + header.payloadLength);
    reader->inMessage = !header.fin;
    if (!header.fin)
        return WebSocketReaderEvent::None;
    // The finished message moves without a copy. Keeping fragments apart from payload lets a ping
    // overwrite payload without harming a message still being joined.
    reader->payload.swap(reader->fragments);
    reader->fragments.clear();
    reader->isText = reader->fragmentsAreText;
    return WebSocketReaderEvent::Message;
}

}  // namespace

void WebSocketReader_Add(WebSocketReader* reader, const uint8_t* bytes, size_t length)
{
    Compact(reader);
    reader->received.insert(reader->received.end(), bytes, bytes + length);
}

WebSocketReaderEvent WebSocketReader_Next(WebSocketReader* reader)
{
    uint8_t* start = reader->received.data() + reader->consumed;
    const uint64_t available = reader->received.size() - reader->consumed;
    WebSocketFrameHeader header;
    if (WebSocket_ReadFrameHeader(start, available, &header) != WebSocketHeaderRead::Complete)
        return WebSocketReaderEvent::None;
    const uint8_t opcode = header.opcode;
    // Tested before the payload has arrived, so an oversized frame fails on its header and is not
    // collected first.
    if (header.payloadLength > kWebSocketPayloadCap ||
        (IsControl(opcode) && (header.payloadLength > kWebSocketControlCap || !header.fin)))
        return WebSocketReaderEvent::Fail;
    // Returns before unmasking and before consumed moves, so the next call reads the same header
    // again and the payload is unmasked just once. The subtraction cannot wrap, as a Complete
    // header lies within available.
    if (available - header.headerLength < header.payloadLength)
        return WebSocketReaderEvent::None;
    uint8_t* payload = start + header.headerLength;
    if (header.masked)
        WebSocket_Unmask(payload, header.payloadLength, header.key);
    reader->consumed += header.headerLength + header.payloadLength;
    switch (opcode) {
    case kWebSocketOpContinuation:
    case kWebSocketOpText:
    case kWebSocketOpBinary: {
        const WebSocketReaderEvent event = JoinData(reader, header, payload);
        // None would tell the caller to wait for bytes although further frames may already be
        // stored, so a joined fragment is reported as Frame.
        return event == WebSocketReaderEvent::None ? WebSocketReaderEvent::Frame : event;
    }
    case kWebSocketOpPing:
        reader->payload.assign(payload, payload + header.payloadLength);
        return WebSocketReaderEvent::Ping;
    case kWebSocketOpPong:
        return WebSocketReaderEvent::Frame;
    case kWebSocketOpClose:
        return WebSocketReaderEvent::Close;
    default:
        return WebSocketReaderEvent::Fail;
    }
}
