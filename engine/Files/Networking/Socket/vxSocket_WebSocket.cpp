// Cutting the bytes a WebSocket server's client sent into whole messages.
#include <cstring>

#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The protocol numbers continuation, text and binary 0, 1 and 2, so one comparison covers all
// three.
bool IsDataFrame(uint8_t opcode)
{
    return opcode <= kWebSocketOpBinary;
}

bool IsControlFrame(uint8_t opcode)
{
    return opcode == kWebSocketOpClose || opcode == kWebSocketOpPing || opcode == kWebSocketOpPong;
}

}  // namespace

// The bytes given can lie inside pendingFrames itself, since TakePendingFrames may have pointed
// the cursor there.
void vxSocket::KeepPendingFrame(const uint8_t* frame, int32_t length)
{
    pendingFrames.Assign(frame, length);
}

// Puts the bytes kept by an earlier call in front of the new ones and moves cursor and end onto
// the joined run, so parsing restarts at the start of the cut frame.
void vxSocket::TakePendingFrames(uint8_t** cursor, uint8_t** end)
{
    if (pendingFrames.used == 0)
        return;
    if (pendingFrames.Append(*cursor, int32_t(*end - *cursor))) {
        *cursor = pendingFrames.data;
        *end = pendingFrames.data + pendingFrames.used;
    }
    // Emptied so the next call does not put the same bytes in front again. The cursor may still
    // point at them, so they must stay in place while they are parsed.
    pendingFrames.Clear();
}

bool vxSocket::TakeUpgradeRequest(uint8_t** cursor, uint8_t** end, uint8_t** message, int32_t* length)
{
    TakePendingFrames(cursor, end);
    const auto* request = reinterpret_cast<const char*>(*cursor);
    const size_t available = size_t(*end - *cursor);
    if (available == 0)
        return false;
    // A head cut in two is kept whole and tested again from its first byte when more arrives.
    if (WebSocketUpgrade_HeadIncomplete(request, available)) {
        KeepPendingFrame(*cursor, int32_t(available));
        *cursor = *end;
        return false;
    }
    // What follows the head's empty line is the first of the frames; bytes
    // that cannot become a head are checked as they are, and refused.
    const size_t head = WebSocketUpgrade_HeadLength(request, available);
    *message = *cursor;
    *length = int32_t(head > 0 ? head : available);
    *cursor += *length;
    return true;
}

// Meant to be called until it gives false, with one message for each true. The message points into
// the received bytes or into messageBuffer, so it must be used before the next call.
bool vxSocket::UnpackWebSocket(uint8_t** cursor, uint8_t** end, uint8_t** message, int32_t* length, bool* isText)
{
    if (kind != eSocketType_ws) {
        if (*cursor >= *end)
            return false;
        *message = *cursor;
        *length = int32_t(*end - *cursor);
        *isText = false;
        *cursor = *end;
        return true;
    }
    if (state == kSocketStateAwaitingUpgrade) {
        *isText = false;
        return TakeUpgradeRequest(cursor, end, message, length);
    }
    TakePendingFrames(cursor, end);
    while (*cursor < *end) {
        uint8_t* frame = *cursor;
        const uint64_t available = uint64_t(*end - frame);
        // Taken before the header is read, so pings and fragments cost a share as well as whole
        // messages.
        if (!Socket_TakeShare(&frameBudget)) {
            // The poll's share of frames is cut: the rest waits for the next poll.
            KeepPendingFrame(frame, int32_t(available));
            frameBacklog = true;
            *cursor = *end;
            return false;
        }
        WebSocketFrameHeader header;
        if (WebSocket_ReadFrameHeader(frame, available, &header) == WebSocketHeaderRead::Incomplete) {
            KeepPendingFrame(frame, int32_t(available));
            *cursor = *end;
            return false;
        }
        const uint8_t opcode = header.opcode;
        if (!IsDataFrame(opcode) && !IsControlFrame(opcode)) {
            g_pDebugConsole->Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", id,
                                    opcode, header.first, int32_t(available));
            // The peer speaks something else: nothing after it is read as frames.
            frameError = true;
            *cursor = *end;
            return false;
        }
        // Checked before waiting for the payload, so an oversized frame is refused on its header
        // alone and never gathered. Control frames have their own cap.
        if (header.payloadLength > (IsControlFrame(opcode) ? kWebSocketControlCap : kWebSocketPayloadCap)) {
            frameError = true;
            *cursor = *end;
            return false;
        }
        // The header was read whole, so the subtraction cannot go below zero. With a 6-byte
        // header, a 10-byte payload and 12 bytes available, 6 is less than 10 and the frame waits.
        if (available - header.headerLength < header.payloadLength) {
            KeepPendingFrame(frame, int32_t(available));
            *cursor = *end;
            return false;
        }
        // Unmasking works in place, so it must come after the check for a whole frame: a frame
        // kept and parsed again would otherwise be unmasked twice.
        uint8_t* payload = frame + header.headerLength;
        const int32_t payloadLength = int32_t(header.payloadLength);
        if (header.masked)
            WebSocket_Unmask(payload, header.payloadLength, header.key);
        *cursor = payload + payloadLength;
        if (opcode == kWebSocketOpClose) {
            // The status is two bytes, high byte first: 0x03 0xE8 reads as 1000.
            if (payloadLength >= 2)
                g_pDebugConsole->Output("Socket(%d): Connection closed, error code %d.\n", id,
                                        (payload[0] << 8) | payload[1]);
            else
                g_pDebugConsole->Output("Socket(%d): Connection closed, no error.\n", id);
            // Answered with the status it carried; the connection ends once what waits has gone.
            SendOwnFrame(kWebSocketOpClose, payload, payloadLength >= 2 ? 2 : 0);
            closeReceived = true;
            *cursor = *end;
            return false;
        }
        if (opcode == kWebSocketOpPing) {
            AnswerPing(payload, payloadLength);
            continue;
        }
        if (opcode == kWebSocketOpPong)
            continue;
        // A continuation does not say its type, so the first frame's type is remembered for the
        // whole message, even across polls.
        if (opcode != kWebSocketOpContinuation)
            messageIsText = opcode == kWebSocketOpText;
        // A message in a single frame is handed out where it lies, without a copy.
        if (header.fin && opcode != kWebSocketOpContinuation) {
            *message = payload;
            *length = payloadLength;
            *isText = messageIsText;
            messageUsed = 0;
            return true;
        }
        if (opcode != kWebSocketOpContinuation)
            messageUsed = 0;
        // The cap holds for the joined message too, or many small fragments could pass it
        // together.
        if (int64_t(messageUsed) + payloadLength > int64_t(kWebSocketPayloadCap)) {
            frameError = true;
            *cursor = *end;
            return false;
        }
        // The reallocation keeps the fragments already joined, but may move them.
        if (messageCapacity < messageUsed + payloadLength) {
            messageCapacity = ByteStore_Grown(messageCapacity, messageUsed + payloadLength);
            messageBuffer = static_cast<uint8_t*>(LX_REALLOC(messageBuffer, uint64_t(messageCapacity)));
        }
        if (payloadLength > 0)
            std::memcpy(messageBuffer + messageUsed, payload, size_t(payloadLength));
        messageUsed += payloadLength;
        // Fragments of 5 and 3 bytes come out as one message of 8. Only the count is reset; the
        // bytes stay until the next fragmented message overwrites them.
        if (header.fin) {
            *message = messageBuffer;
            *length = messageUsed;
            *isText = messageIsText;
            messageUsed = 0;
            return true;
        }
    }
    // Every byte was used up; an unfinished message stays in messageBuffer for the next poll.
    return false;
}
