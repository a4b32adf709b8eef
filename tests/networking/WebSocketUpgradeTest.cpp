// The server's checks of a WebSocket upgrade request and its accept value.
#include <gtest/gtest.h>

#include <string>

#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"

namespace {

// One request and the verdict it must get. The reason is compared by its full text, so rewording a
// message in the server breaks these rows.
struct UpgradeCase {
    const char* name;
    std::string request;
    const char* reason;  // null: accepted
};

// Its last header is followed by one empty line and nothing more, so the head length test below
// can use kGood.size() as the expected length.
const std::string kGood = "GET /chat HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

// A header that is present with a wrong value is reported before a missing key: "no Upgrade in
// Connection" sends no key either, yet gets the message about Connection. When all three headers
// are missing, the key is the one named.
TEST(WebSocketUpgrade, ChecksTheHeadersInTheirOrder)
{
    // A value ends at its own line end, even a bare line feed, so "Upgrade:\nwebsocket" has an
    // empty value and the word on the next line does not count.
    const UpgradeCase cases[] = {
        {"whole request", kGood, nullptr},
        {"keep-alive before Upgrade",
         "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n",
         nullptr},
        {"bare line feeds", "GET / HTTP/1.1\nUpgrade: websocket\nConnection: Upgrade\nSec-WebSocket-Key: k\n", nullptr},
        {"capital S", "GET / HTTP/1.1\r\nUpgrade: webSocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n",
         "'Upgrade' is not 'websocket'"},
        {"no Upgrade in Connection", "GET / HTTP/1.1\r\nConnection: keep-alive\r\n",
         "'Connection' does not contain 'Upgrade'"},
        {"nothing at all", "GET / HTTP/1.1\r\n\r\n", "'Sec-WebSocket-Key' was not sent"},
        {"no key", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n",
         "'Sec-WebSocket-Key' was not sent"},
        {"no Connection", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: k\r\n",
         "'Connection' was not sent"},
        {"no Upgrade", "GET / HTTP/1.1\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n", "'Upgrade' was not sent"},
        {"names are case-sensitive",
         "GET / HTTP/1.1\r\nupgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n",
         "'Upgrade' was not sent"},
        {"value cut at its line end", "GET / HTTP/1.1\r\nUpgrade:\nwebsocket\r\n", "'Upgrade' is not 'websocket'"},
        {"value cut at the block end", "GET / HTTP/1.1\r\nConnection:", "'Connection' does not contain 'Upgrade'"},
        {"Upgrade on the next line only", "GET / HTTP/1.1\r\nConnection: x\r\nUpgrade\r\n",
         "'Connection' does not contain 'Upgrade'"},
        {"not GET", "POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
        {"too short", "GET", "first packet isn't a HTTP request"},
    };
    for (const UpgradeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key;
        const char* reason = WebSocketUpgrade_Check(c.request.data(), c.request.size(), &key);
        if (c.reason) {
            EXPECT_STREQ(reason, c.reason);
        } else {
            // The streamed text is only evaluated when the check fails, and reason is not null
            // then.
            EXPECT_EQ(reason, nullptr) << reason;
        }
    }
}

TEST(WebSocketUpgrade, TheKeyIsTheValueUpToItsLineEnd)
{
    std::string key;
    ASSERT_EQ(WebSocketUpgrade_Check(kGood.data(), kGood.size(), &key), nullptr);
    EXPECT_EQ(key, "dGhlIHNhbXBsZSBub25jZQ==");
    // The request stops right after the colon. The header still counts as sent, so the request is
    // accepted with an empty key.
    const std::string empty = "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key:";
    // The same string is passed again while it holds the first key, so the check must overwrite it
    // even when the value is empty.
    ASSERT_EQ(WebSocketUpgrade_Check(empty.data(), empty.size(), &key), nullptr);
    EXPECT_EQ(key, "");
}

TEST(WebSocketUpgrade, TheHeadEndsAtItsFirstEmptyLine)
{
    struct HeadCase {
        const char* name;
        std::string bytes;
        size_t head;
        bool incomplete;
    };
    // "GET /" is 5 bytes, so the filler brings the request to exactly kWebSocketRequestCap bytes
    // without a single line feed.
    const std::string atCap = "GET /" + std::string(kWebSocketRequestCap - 5, 'a');
    // The head includes its empty line: "GET /\n\n" is 5 + 2 = 7 bytes, and a carriage return
    // before the last line feed makes it 8. Bytes after that belong to the next packet and are not
    // counted.
    const HeadCase cases[] = {
        {"the request and a frame", kGood + "\x82\x80", kGood.size(), false},
        {"bare line feeds", "GET /\n\nrest", 7, false},
        {"a carriage return before the last line feed only", "GET /\n\r\nrest", 8, false},
        {"one line end short", "GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r", 0, true},
        {"carriage returns alone end no line", "GET /\r\r", 0, true},
        {"the start of GET", "GE", 0, true},
        {"no request", "POST / HTTP/1.1\r\n", 0, false},
        {"one byte under the cap", atCap.substr(0, atCap.size() - 1), 0, true},
        {"at the cap", atCap, 0, false},
        {"ended at the cap", atCap.substr(0, atCap.size() - 2) + "\n\n", kWebSocketRequestCap, false},
        {"ended past the cap", atCap + "\n\n", 0, false},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A length of 0 has two meanings, which the second call tells apart: more bytes may still
        // complete the head, or it can no longer become a valid one, as with POST or a request
        // that reached the cap unended.
        EXPECT_EQ(WebSocketUpgrade_HeadLength(c.bytes.data(), c.bytes.size()), c.head);
        EXPECT_EQ(WebSocketUpgrade_HeadIncomplete(c.bytes.data(), c.bytes.size()), c.incomplete);
    }
}

TEST(WebSocketUpgrade, TheStandardsExampleKeyGivesItsAcceptValue)
{
    // The key is hashed as the text that was sent, without decoding its base64 first. The 28
    // characters of the result are the base64 form of a 20-byte SHA-1 digest.
    EXPECT_EQ(WebSocketUpgrade_AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    EXPECT_EQ(WebSocketUpgrade_Answer("dGhlIHNhbXBsZSBub25jZQ=="),
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

}  // namespace
