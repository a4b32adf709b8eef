/*
 * Turns UUID text into a 16-byte token in two passes. The first checks length and characters; the
 * second skips dashes and joins digits in pairs. Either failure prints the text and returns an
 * empty optional.
 */
#include "multiplayer/lib/network/UserToken.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kUuidLength = 36;

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Exactly 36 characters, each a hexadecimal digit or a dash.
bool HasUuidCharacters(const char* text)
{
    size_t length = 0;
    for (; text[length]; ++length) {
        // Testing the length first ends the scan at a 37th character.
        if (length == kUuidLength || !(IsHexDigit(text[length]) || text[length] == '-'))
            return false;
    }
    return length == kUuidLength;
}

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
    if (!HasUuidCharacters(text)) {
        printf("User token should be a valid UUID string. Uuid contains wrong symbols or has invalid length: %s\n",
               text);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // -1 means that no digit is waiting; 0 is itself a digit's value.
    int32_t high = -1;
    for (const char* at = text; *at; ++at) {
        if (*at == '-')
            continue;
        if (high < 0) {
            high = HexValue(*at);
            continue;
        }
        // For "3f", high is 3: 48 | 15 = 63.
        bytes.push_back(uint8_t(high << 4 | HexValue(*at)));
        high = -1;
    }
    UserToken token;
    // 36 digits without a dash get this far but make 18 bytes, too many for the copy below.
    if (bytes.size() != token.size()) {
        printf("User token should be a valid UUID string. Wrong format: %s\n", text);
        return std::nullopt;
    }
    std::copy(bytes.begin(), bytes.end(), token.begin());
    return token;
}
