#include "multiplayer/lib/network/UserToken.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <vector>

namespace {

int32_t HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return digit - 'A' + 10;
}

}  // namespace

std::optional<UserToken> UserToken_Parse(const char* text)
{
    static const std::regex pattern("^[A-Fa-f0-9-]{36}$", std::regex::ECMAScript);
    if (!std::regex_match(text, pattern)) {
        printf("User token should be a valid UUID string. Uuid contains wrong symbols or has invalid length: %s\n",
               text);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    int32_t high = -1;
    for (const char* at = text; *at; ++at) {
        if (*at == '-')
            continue;
        if (high < 0) {
            high = HexValue(*at);
            continue;
        }
        bytes.push_back(uint8_t(high << 4 | HexValue(*at)));
        high = -1;
    }
    UserToken token;
    if (bytes.size() != token.size()) {
        printf("User token should be a valid UUID string. Wrong format: %s\n", text);
        return std::nullopt;
    }
    std::copy(bytes.begin(), bytes.end(), token.begin());
    return token;
}
