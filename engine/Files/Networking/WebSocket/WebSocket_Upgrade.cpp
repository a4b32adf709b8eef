/*
 * Decides whether received bytes form an upgrade request and builds the reply. A server can wait
 * while WebSocketUpgrade_HeadIncomplete is true, get the head's size from
 * WebSocketUpgrade_HeadLength, pass the head to WebSocketUpgrade_Check and give the key it yields
 * to WebSocketUpgrade_Answer. The accept value is computed here for both ends, since the client's
 * handshake compares the server's against it.
 */
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <openssl/sha.h>

#include "Files/Base/Checksum.h"

namespace {

// Fixed by RFC 6455 and the same for both ends; with another value the accept values of other
// implementations would not match.
constexpr const char* kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

struct HeaderChecks {
    bool upgrade = false;
    bool connection = false;
    bool key = false;
};

// One "Name: value" line; the value starts two characters after the colon,
// or is empty when the line ends before that.
const char* CheckLine(std::string_view line, HeaderChecks* seen, std::string* key)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return nullptr;
    const std::string_view name = line.substr(0, colon);
    // In "Upgrade: websocket" the colon is at 7 and the value starts at 9. The test is needed
    // because substr throws when its start lies past the end, as for "Upgrade:".
    const std::string_view value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string_view();
    if (name == "Upgrade") {
        if (!value.starts_with("websocket"))
            return "'Upgrade' is not 'websocket'";
        seen->upgrade = true;
    } else if (name == "Connection") {
        if (value.find("Upgrade") == std::string_view::npos)
            return "'Connection' does not contain 'Upgrade'";
        seen->connection = true;
    } else if (name == "Sec-WebSocket-Key") {
        key->assign(value);
        seen->key = true;
    }
    // Null means no objection, not that a wanted header was found; seen records that.
    return nullptr;
}

}  // namespace

const char* WebSocketUpgrade_Check(const char* block, size_t length, std::string* key)
{
    if (length < 4 || memcmp(block, "GET", 3) != 0)
        return "first packet isn't a HTTP request";
    const std::string_view text(block, length);
    HeaderChecks seen;
    size_t start = 0;
    // Runs to length and does not stop at an empty line, so length should cover the head alone, or
    // later bytes would be read as headers.
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (const char* reason = CheckLine(text.substr(start, end - start), &seen, key))
            return reason;
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    if (!seen.key)
        return "'Sec-WebSocket-Key' was not sent";
    if (!seen.connection)
        return "'Connection' was not sent";
    if (!seen.upgrade)
        return "'Upgrade' was not sent";
    return nullptr;
}

size_t WebSocketUpgrade_HeadLength(const char* block, size_t length)
{
    length = std::min(length, kWebSocketRequestCap);
    for (size_t at = 0; at < length; ++at) {
        const void* found = memchr(block + at, '\n', length - at);
        if (!found)
            return 0;
        // Jumps to the line break found, and the loop's step then passes it. For "GET /\r\n\r\n"
        // the first break is at 6, "\r\n" follows at 7 and 8, and the result is 9.
        at = size_t(static_cast<const char*>(found) - block);
        if (at + 1 < length && block[at + 1] == '\n')
            return at + 2;
        if (at + 2 < length && block[at + 1] == '\r' && block[at + 2] == '\n')
            return at + 3;
    }
    return 0;
}

bool WebSocketUpgrade_HeadIncomplete(const char* block, size_t length)
{
    // Comparing at most three bytes lets a short start such as "GE", or no bytes at all, count as
    // a request still arriving.
    return length < kWebSocketRequestCap && memcmp(block, "GET", std::min<size_t>(length, 3)) == 0 &&
        WebSocketUpgrade_HeadLength(block, length) == 0;
}

std::string WebSocketUpgrade_AcceptValue(const std::string& key)
{
    const std::string joined = key + kAcceptGuid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    char text[32];
    // The 20 digest bytes become 28 base64 characters, which fit in text.
    base64_encode(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH, text, sizeof text);
    return text;
}

std::string WebSocketUpgrade_Answer(const std::string& key)
{
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
        WebSocketUpgrade_AcceptValue(key) + "\r\n\r\n";
}
