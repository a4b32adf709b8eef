/*
 * Formats a message into 1024 bytes, cutting longer text short, and prints it with a newline on
 * the error console.
 */
#include "multiplayer/Rollback_Report.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/Console.h"

void Rollback_Report(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    g_pErrorConsole->Output("%s\n", message);
}
