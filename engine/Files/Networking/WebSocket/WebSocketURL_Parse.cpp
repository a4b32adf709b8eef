/*
 * Takes a ws or wss address apart by moving one index from left to right. Parse lets SplitScheme
 * find where the host starts, ends the host at the first colon or slash, and hands a colon to
 * SplitPort, which moves the index past the digits. Fields are stored as they are found, so after
 * a false return parts may be half filled.
 */
#include "Files/Networking/WebSocket/WebSocketClient.h"

#include <string_view>

namespace {

bool IsPortDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The scheme and where the host starts; false for a scheme other than ws and wss.
bool SplitScheme(std::string_view text, bool secureByDefault, int32_t* scheme, size_t* hostStart)
{
    const size_t separator = text.size() > 2 ? text.find("://") : std::string_view::npos;
    if (separator == std::string_view::npos) {
        *scheme = secureByDefault ? 1 : 0;
        *hostStart = 0;
        return true;
    }
    const std::string_view name = text.substr(0, separator);
    if (name != "ws" && name != "wss")
        return false;
    *scheme = name == "wss" ? 1 : 0;
    *hostStart = text.find_first_not_of('/', separator + 1);
    return true;
}

// The digits after the colon at start; false with none or above 65535.
bool SplitPort(std::string_view text, size_t* at, uint16_t* port)
{
    size_t end = *at + 1;
    uint32_t value = 0;
    while (end < text.size() && IsPortDigit(text[end])) {
        value = value * 10 + uint32_t(text[end] - '0');
        // Tested after every digit, so value is at most 65535 before the next multiplication and
        // cannot overflow; "65536" fails at its fifth digit.
        if (value > 65535)
            return false;
        ++end;
    }
    if (end == *at + 1)
        return false;
    *port = uint16_t(value);
    *at = end;
    return true;
}

}  // namespace

bool WebSocketURL::Parse(const char* address, bool secureByDefault, WebSocketURL* parts)
{
    if (!address)
        return false;
    const std::string_view text(address);
    size_t hostStart = 0;
    if (!SplitScheme(text, secureByDefault, &parts->scheme, &hostStart))
        return false;
    if (hostStart == std::string_view::npos || hostStart >= text.size())
        return false;
    size_t at = text.find_first_of(":/", hostStart);
    if (at == std::string_view::npos)
        at = text.size();
    if (at == hostStart)
        return false;
    parts->host.assign(text.substr(hostStart, at - hostStart));
    parts->port = parts->scheme == 1 ? 443 : 80;
    if (at < text.size() && text[at] == ':' && !SplitPort(text, &at, &parts->port))
        return false;
    if (at == text.size()) {
        parts->path = "/";
        return true;
    }
    if (text[at] != '/')
        return false;
    parts->path.assign(text.substr(at));
    return true;
}
