#include "multiplayer/lib/Rollback_Env.h"

#include <cstring>
#include <string>

#include "Files/Base/Text_Compare.h"
#include "Files/Platform/Platform_Env.h"
#include "Platform/MemoryManager.h"

namespace {

// The settings are read into a 1024-byte buffer: a longer value does not fit
// and reads as absent.
constexpr size_t kValueCapacity = 1024;

std::string ReadVariable(const char* name)
{
    char* value = Platform_GetEnv(name);
    if (!value)
        return {};
    std::string text = strlen(value) < kValueCapacity ? value : "";
    MemoryManager_Free(value);
    return text;
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Leading white space, an optional sign and the leading decimal digits, as
// atoi reads them; a number beyond 32 bits stops at the nearest limit.
int32_t LeadingInteger(const char* text)
{
    while (IsSpace(*text))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > int64_t(INT32_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX)
        return INT32_MAX;
    return value < INT32_MIN ? INT32_MIN : int32_t(value);
}

}  // namespace

bool Rollback_EnvFlag(const char* name)
{
    const std::string value = ReadVariable(name);
    if (value.empty())
        return false;
    return LeadingInteger(value.c_str()) != 0 || Text_CompareNoCase(value.c_str(), "true") == 0;
}

int32_t Rollback_EnvInt(const char* name)
{
    return LeadingInteger(ReadVariable(name).c_str());
}
