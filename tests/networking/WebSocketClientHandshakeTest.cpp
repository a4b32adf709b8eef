// The upgrade request our WebSocket client sends and its check of the answer.
#include <gtest/gtest.h>

#include <string>

#include "Files/Base/Checksum.h"
#include "Files/Networking/WebSocket/WebSocket_ClientHandshake.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"

namespace {

// Every test shares this key, and no socket is opened: requests and answers are plain strings,
// checked partly against the server's own upgrade functions. The expected request repeats the key
// and the written-out accept values are derived from it, so a new key means changing those
// literals too.
const std::string kKey = "dGhlIHNhbXBsZSBub25jZQ==";

TEST(WebSocketClientHandshake, TheRequestCarriesAgentKeyAndSubProtocol)
{
    std::string request;
    ASSERT_TRUE(WebSocketHandshake_Request("example.org", 8080, false, "/chat?x=1", kKey, "game", &request));
    EXPECT_EQ(request,
              "GET /chat?x=1 HTTP/1.1\r\nHost: example.org:8080\r\nUser-Agent: Lumbrix\r\n"
              "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
              "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: game\r\n\r\n");
    // Port 443 on a secure connection is left out of Host, while 8080 above is kept. The string
    // still holds the first request, so finding no sub-protocol header below also shows that the
    // output is replaced, not appended to.
    ASSERT_TRUE(WebSocketHandshake_Request("example.org", 443, true, "/", kKey, nullptr, &request));
    EXPECT_NE(request.find("Host: example.org\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Sec-WebSocket-Protocol"), std::string::npos);
    std::string key;
    EXPECT_EQ(WebSocketUpgrade_Check(request.data(), request.size(), &key), nullptr) << "our own server takes it";
}

TEST(WebSocketClientHandshake, LineBreaksCannotAddHeaders)
{
    std::string request;
    // A CR LF inside the sub-protocol would end its line and start a header of the caller's
    // choosing. In the path, a space would be enough to split the request line.
    EXPECT_FALSE(WebSocketHandshake_Request("h", 80, false, "/", kKey, "game\r\nX-Evil: 1", &request));
    EXPECT_FALSE(WebSocketHandshake_Request("h", 80, false, "/a\nb", kKey, nullptr, &request));
    EXPECT_FALSE(WebSocketHandshake_Request("h", 80, false, "/a b", kKey, nullptr, &request));
}

TEST(WebSocketClientHandshake, NewKeysAreRandomSixteenBytes)
{
    const std::string first = WebSocketHandshake_NewKey();
    EXPECT_EQ(first.size(), 24u);
    // Sixteen bytes make five full base64 groups and a padded one, 24 characters; 17 or 18 bytes
    // would too, so the decoded length is checked as well.
    EXPECT_EQ(base64_DecodedLength(first.c_str()), 16);
    EXPECT_NE(first, WebSocketHandshake_NewKey());
}

TEST(WebSocketClientHandshake, TheAnswerMustSwitchWithTheKeysAcceptValue)
{
    const std::string good = WebSocketUpgrade_Answer(kKey);
    // Incomplete means read more and try again; Refused is final. The 20000 bytes without an empty
    // line must be refused, or a client would go on collecting them.
    const struct {
        const char* name;
        std::string answer;
        HandshakeAnswer expected;
    } cases[] = {
        {"our server's answer", good, HandshakeAnswer::Accepted},
        {"any case, extra headers",
         "HTTP/1.1 101 Switching\r\nupgrade: WebSocket\r\nX: y\r\nconnection: keep-alive, upgrade\r\n"
         "sec-websocket-accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         HandshakeAnswer::Accepted},
        {"header not ended yet", good.substr(0, good.size() - 2), HandshakeAnswer::Incomplete},
        {"wrong accept value",
         "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n\r\n",
         HandshakeAnswer::Refused},
        {"200", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", HandshakeAnswer::Refused},
        {"1010", "HTTP/1.1 1010 X\r\n\r\n", HandshakeAnswer::Refused},
        {"no Upgrade",
         "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
         "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n",
         HandshakeAnswer::Refused},
        {"endless header", "HTTP/1.1 101 X\r\n" + std::string(20000, 'a'), HandshakeAnswer::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t used = 0;
        std::string reason;
        EXPECT_EQ(WebSocketHandshake_ReadAnswer(c.answer.data(), c.answer.size(), kKey, &used, &reason), c.expected)
            << reason;
        if (c.expected == HandshakeAnswer::Accepted) {
            // Nothing follows these answers, so the count must cover the closing empty line too.
            EXPECT_EQ(used, c.answer.size());
        }
    }
}

TEST(WebSocketClientHandshake, BytesAfterTheAnswerAreLeftForTheFrames)
{
    // The tail is an unmasked final text frame with a two-byte payload, as a server sends it.
    const std::string bytes = WebSocketUpgrade_Answer(kKey) + "\x81\x02hi";
    size_t used = 0;
    std::string reason;
    ASSERT_EQ(WebSocketHandshake_ReadAnswer(bytes.data(), bytes.size(), kKey, &used, &reason),
              HandshakeAnswer::Accepted);
    EXPECT_EQ(bytes.substr(used), "\x81\x02hi");
}

}  // namespace
