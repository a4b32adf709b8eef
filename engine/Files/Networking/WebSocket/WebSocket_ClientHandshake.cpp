/*
 * Builds the text of a client's upgrade request and judges the server's reply to it. The key from
 * WebSocketHandshake_NewKey goes into the request, and the same key must be given to
 * WebSocketHandshake_ReadAnswer, which derives from it the accept value the server has to return.
 * ReadAnswer keeps nothing between calls: while it says Incomplete, the caller adds bytes and
 * passes the answer again from its first byte.
 */
#include "Files/Networking/WebSocket/WebSocket_ClientHandshake.h"

#include <string_view>

#include <openssl/rand.h>

#include "Files/Base/Checksum.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"

namespace {

constexpr size_t kMaxAnswerHeader = 16384;

bool HasControl(std::string_view text)
{
    // The cast matters where char is signed: the bytes of UTF-8 text from 128 up would be negative
    // there and count as control characters.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return true;
    }
    return false;
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// Whether a comma-separated list holds the token, in any case.
bool ListHas(std::string_view list, std::string_view token)
{
    while (!list.empty()) {
        // In "keep-alive, Upgrade" the comma is at 10, so the first item is "keep-alive" and the
        // next round sees " Upgrade", which matches once its space is trimmed. Without a comma,
        // substr with npos takes the whole rest.
        const size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (SameText(item, token))
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

struct AnswerHeaders {
    bool upgrade = false;
    bool connection = false;
    std::string accept;
};

void ReadHeaderLine(std::string_view line, AnswerHeaders* headers)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string_view name = line.substr(0, colon);
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    if (SameText(name, "Upgrade"))
        headers->upgrade = SameText(value, "websocket");
    else if (SameText(name, "Connection"))
        headers->connection = ListHas(value, "Upgrade");
    else if (SameText(name, "Sec-WebSocket-Accept"))
        headers->accept.assign(value);
}

}  // namespace

std::string WebSocketHandshake_NewKey()
{
    unsigned char nonce[16];
    if (RAND_bytes(nonce, sizeof nonce) != 1)
        return {};
    char text[32];
    // Sixteen bytes become 24 base64 characters, which the 32-byte buffer holds with room for a
    // terminator.
    base64_encode(reinterpret_cast<const char*>(nonce), sizeof nonce, text, sizeof text);
    return text;
}

bool WebSocketHandshake_Request(const std::string& host, int port, bool secure, const std::string& path,
                                const std::string& key, const char* subProtocol, std::string* request)
{
    // A space would end the path early in the request line, so it is refused along with control
    // characters. This comes before the first write, so request is unchanged on false.
    if (HasControl(path) || path.find(' ') != std::string::npos || HasControl(host) ||
        (subProtocol && HasControl(subProtocol)))
        return false;
    // The Host header names the port only when it isn't the scheme's own: "a" for 80 over ws,
    // "a:8080" for 8080.
    const bool defaultPort = port == (secure ? 443 : 80);
    *request = "GET " + path + " HTTP/1.1\r\nHost: " + host + (defaultPort ? "" : ":" + std::to_string(port)) +
        "\r\nUser-Agent: Lumbrix\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
        "\r\nSec-WebSocket-Version: 13\r\n";
    if (subProtocol)
        *request += std::string("Sec-WebSocket-Protocol: ") + subProtocol + "\r\n";
    *request += "\r\n";
    return true;
}

HandshakeAnswer WebSocketHandshake_ReadAnswer(const char* bytes, size_t length, const std::string& key, size_t* used,
                                              std::string* reason)
{
    const std::string_view text(bytes, length);
    const size_t end = text.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Without an end in sight the wait is bounded: past 16384 bytes the answer is refused, so
        // a server that sends no empty line cannot make the caller collect bytes forever.
        if (length <= kMaxAnswerHeader)
            return HandshakeAnswer::Incomplete;
        *reason = "answer header too long";
        return HandshakeAnswer::Refused;
    }
    if (end > kMaxAnswerHeader) {
        *reason = "answer header too long";
        return HandshakeAnswer::Refused;
    }
    const std::string_view header = text.substr(0, end);
    const size_t firstEnd = header.find("\r\n");
    const std::string_view status = header.substr(0, firstEnd);
    // The prefix is 12 characters long, so the one at index 12 must be a space or missing;
    // "HTTP/1.1 1012" would pass on the prefix alone.
    if (!status.starts_with("HTTP/1.1 101") || (status.size() > 12 && status[12] != ' ')) {
        *reason = "no 101 answer: " + std::string(status);
        return HandshakeAnswer::Refused;
    }
    AnswerHeaders headers;
    // The header was cut before its closing "\r\n\r\n", so its last line has no line break and
    // ends at header.size(). With a status line alone, the loop does not run.
    size_t start = firstEnd == std::string_view::npos ? header.size() : firstEnd + 2;
    while (start < header.size()) {
        size_t lineEnd = header.find("\r\n", start);
        if (lineEnd == std::string_view::npos)
            lineEnd = header.size();
        ReadHeaderLine(header.substr(start, lineEnd - start), &headers);
        start = lineEnd + 2;
    }
    if (!headers.upgrade || !headers.connection) {
        *reason = "answer without the Upgrade and Connection headers";
        return HandshakeAnswer::Refused;
    }
    // Compared exactly, unlike the header names, because upper and lower case are different digits
    // in base64.
    if (headers.accept != WebSocketUpgrade_AcceptValue(key)) {
        *reason = "wrong Sec-WebSocket-Accept";
        return HandshakeAnswer::Refused;
    }
    *used = end + 4;
    return HandshakeAnswer::Accepted;
}
