/*
 * Formats a transfer failure as one line, for the record or for the console.
 */
#include "Files/IO/Http/Http_Error.h"

#include <cstdio>

#include "Files/IO/Http/Http_Request.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

void HttpWin32_FormatError(const char* message, const char* step, HTTP_REQ_CONTEXT_WIN32* record)
{
    // The block is reused by later failures, so the last one stands; snprintf cuts longer text to
    // fit.
    if (!record->errorText)
        record->errorText = static_cast<char*>(LX_ALLOC(HTTP_ERROR_TEXT_SIZE, true));
    snprintf(record->errorText, HTTP_ERROR_TEXT_SIZE, "%s: %s\n", step, message);
}

void HttpWin32_LogError(const char* message, const char* step)
{
    Console_Printf("%s: %s\n", step, message);
}
