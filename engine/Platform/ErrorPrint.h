// The runtime's script-error print and its suppression switch.
#pragma once

// While set, Error_Print only raises the pending flag.
extern bool g_ErrorSuppressed;
extern bool g_ErrorPending;

// Formats a script error and hands it to the error report, which raises it
// as a script exception; returns only while errors are suppressed (or when
// the report itself returns).
void Error_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where Error_Print hands its text: the runner's error report.
using ErrorReportFunction = void (*)(const char* message);
void Error_SetReportFunction(ErrorReportFunction report);

// Formats into a 1024-byte buffer and writes it to the error console.
void Console_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 1024-byte buffer, cutting longer text, and writes it to the
// debug console; the number of bytes written, or -1 for a bad format.
int DebugConsole_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Saves both flags, suppresses errors, and restores both on scope exit.
class ErrorSuppressScope {
public:
    ErrorSuppressScope() : m_suppressed(g_ErrorSuppressed), m_pending(g_ErrorPending) { g_ErrorSuppressed = true; }
    ~ErrorSuppressScope()
    {
        g_ErrorSuppressed = m_suppressed;
        g_ErrorPending = m_pending;
    }
    ErrorSuppressScope(const ErrorSuppressScope&) = delete;
    ErrorSuppressScope& operator=(const ErrorSuppressScope&) = delete;

private:
    bool m_suppressed;
    bool m_pending;
};
