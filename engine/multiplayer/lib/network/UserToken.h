// The user token a relay session is opened with: a UUID's 16 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

using UserToken = std::array<uint8_t, 16>;

// The bytes of "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hexadecimal digits in
// either case); nothing, with a line on standard output, for any other text.
std::optional<UserToken> UserToken_Parse(const char* text);
