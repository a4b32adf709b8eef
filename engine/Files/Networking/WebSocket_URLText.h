// The parts of a ws or wss URL, taken apart without touching the network.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct WebSocketURLParts {
    // 0 ws, 1 wss.
    int32_t scheme = 0;
    std::string host;
    uint16_t port = 0;
    std::string path;
};

// False when the text is no WebSocket URL. Without "scheme://" the scheme
// is wss when secureByDefault is set, else ws; without a port it is the
// scheme's own (80, 443); without a path it is "/".
bool WebSocketURL_Split(std::string_view text, bool secureByDefault, WebSocketURLParts* parts);
