/*
 * Copies environment variables into memory the caller owns.
 */
#include "Files/Platform/Platform_Env.h"

#include <cstdlib>
#include <cstring>

#include "Platform/MemoryManager.h"

char* Platform_GetEnv(const char* name)
{
    const char* value = name ? getenv(name) : nullptr;
    if (!value)
        return nullptr;
    const size_t length = strlen(value);
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, true));
    // The terminator is not copied; the cleared block's extra byte supplies it.
    memcpy(copy, value, length);
    return copy;
}
