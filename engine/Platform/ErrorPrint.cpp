/*
 * Formats messages into fixed buffers and passes them on: script errors to the installed report
 * function, or to the error console when none is set, and plain prints to the error or debug
 * console.
 */
#include "Platform/ErrorPrint.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/Console.h"

bool g_ErrorSuppressed = false;
bool g_ErrorPending = false;

namespace {

ErrorReportFunction g_ReportFunction = nullptr;

}  // namespace

void Error_SetReportFunction(ErrorReportFunction report)
{
    g_ReportFunction = report;
}

void Error_Print(const char* format, ...)
{
    if (g_ErrorSuppressed) {
        g_ErrorPending = true;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (g_ErrorSuppressed)
        return;
    if (g_ReportFunction)
        g_ReportFunction(message);
    else
        g_pErrorConsole->Output("%s\n", message);
}

void Console_Printf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Passed as an argument, so a percent sign in the text is not read as a format.
    g_pErrorConsole->Output("%s", text);
}

int DebugConsole_Printf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length < 0)
        return -1;
    g_pDebugConsole->Output("%s", text);
    // vsnprintf returns the uncut length: 2000 formatted characters give 1023 here.
    return length < int(sizeof(text)) ? length : int(sizeof(text)) - 1;
}
