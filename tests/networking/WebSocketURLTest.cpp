// Taking ws and wss URLs apart.
#include <gtest/gtest.h>

#include "Files/Networking/WebSocket/WebSocketClient.h"

namespace {

// A scheme of 0 stands for ws and 1 for wss. secureByDefault matters for texts without a scheme.
struct URLCase {
    const char* text;
    bool secureByDefault;
    int32_t scheme;
    const char* host;
    uint16_t port;
    const char* path;
};

TEST(WebSocketURL, SplitsSchemeHostPortAndPath)
{
    const URLCase cases[] = {
        {"wss://example.org:8443/game?room=1&x=2", false, 1, "example.org", 8443, "/game?room=1&x=2"},
        {"ws://127.0.0.1:9000", false, 0, "127.0.0.1", 9000, "/"},
        {"ws://host", true, 0, "host", 80, "/"},
        {"wss://host/", false, 1, "host", 443, "/"},
        {"host:81/a", false, 0, "host", 81, "/a"},
        {"host/a", true, 1, "host", 443, "/a"},
        {"ws:///host", false, 0, "host", 80, "/"},
        {"ws://host:65535", false, 0, "host", 65535, "/"},
    };
    for (const URLCase& c : cases) {
        SCOPED_TRACE(c.text);
        WebSocketURL parts;
        ASSERT_TRUE(WebSocketURL::Parse(c.text, c.secureByDefault, &parts));
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
    }
}

TEST(WebSocketURL, RefusesOtherSchemesPortsAndEmptyHosts)
{
    // The port must be checked before it is narrowed to 16 bits: 655350 would wrap to 65526 and
    // look valid. Schemes are matched in lower case, and skipping slashes must not let an empty
    // host through.
    for (const char* text : {"ws://host:99999/", "ws://host:655350", "http://host/", "WS://host/", "ws://host:/",
                             "ws://host:80x", "ws://", "ws:///", "ws://:80/", "", "/path"}) {
        SCOPED_TRACE(text);
        WebSocketURL parts;
        EXPECT_FALSE(WebSocketURL::Parse(text, false, &parts));
    }
}

}  // namespace
