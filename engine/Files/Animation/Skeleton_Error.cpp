/*
 * Keeps one error text in a fixed buffer shared by all three functions; each write replaces the
 * last, and anything beyond 1023 characters is cut off.
 */
#include "Files/Animation/Skeleton_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char g_LastError[1024] = "";

}  // namespace

const char* Skeleton_LastErrorText()
{
    return g_LastError;
}

void Skeleton_SetLastErrorText(const char* text)
{
    // The source and target of snprintf must not overlap.
    if (text == g_LastError)
        return;
    snprintf(g_LastError, sizeof(g_LastError), "%s", text ? text : "");
}

void Skeleton_FormatLastError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(g_LastError, sizeof(g_LastError), format, args);
    va_end(args);
}
