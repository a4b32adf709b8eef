// Failures of HTTP transfers: kept in the request's error text, or written
// to the console at once, as "step: message".
#pragma once

struct HTTP_REQ_CONTEXT_WIN32;

// The record's error text (made on first use) becomes "step: message\n".
void HttpWin32_FormatError(const char* message, const char* step, HTTP_REQ_CONTEXT_WIN32* record);
// The same text on the console.
void HttpWin32_LogError(const char* message, const char* step);
