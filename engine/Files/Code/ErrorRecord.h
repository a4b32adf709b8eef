// The record of the runtime errors shown: what error_last and
// error_occurred read, and the switch that stops a fatal error's followers.
#pragma once

struct RefString;

// Set when a fatal error was shown; later errors are ignored until a restart.
extern bool g_ErrorAborting;
// The last error shown (error_last), or null.
extern RefString* g_pLastError;
// Set by every error shown (error_occurred).
extern bool g_ErrorOccurred;
