/*
 * Packs printf-style arguments into a va_list that the chosen console's OutputV formats.
 */
#include "Platform/Log.h"

#include <cstdarg>

#include "Win32/Console.h"

void Log_Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_pOutputConsole->OutputV(format, args);
    va_end(args);
}

void Log_Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    g_pErrorConsole->OutputV(format, args);
    // Must run in the same function as va_start, before it returns.
    va_end(args);
}
