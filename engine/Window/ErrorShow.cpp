/*
 * Takes a runtime error from its text to its consequences. Error_Show decides whether the user is
 * asked, then stores the text as the last error, prints it unless suppressed and, for a fatal one,
 * posts the quit message. The text is laid out in a buffer that Error_ShowDialog frees again,
 * whether the IDE or the dialog showed it. Once g_ErrorAborting is set, further errors are
 * dropped.
 */
#include "Window/ErrorShow.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/ErrorRecord.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Input/IO_Main.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/Options.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "host/dialogs/Dialogs.h"
#include "host/system/Clock.h"
#include "host/system/Debugger.h"

namespace {

bool g_BreakOnError = false;

constexpr int kTabWidth = 7;
constexpr int kUnderscores = 43;
constexpr int64_t kDialogSettleMicroseconds = 100000;

// A bounded writer into the layout buffer; what does not fit is cut.
struct LayoutWriter {
    char* buffer;
    size_t capacity;
    size_t length = 0;

    void Put(char c)
    {
        // One byte stays free for the terminator that ErrorDialog_Layout writes after the last
        // character.
        if (length + 1 < capacity)
            buffer[length++] = c;
    }
    void Put(const char* text)
    {
        for (; *text; ++text)
            Put(*text);
    }
};

bool ErrorShow_IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

}  // namespace

bool Debug_BreakOnError()
{
    return g_BreakOnError;
}

void Debug_SetBreakOnError(bool enabled)
{
    g_BreakOnError = enabled;
}

char* ErrorDialog_Layout(const char* text)
{
    // The header takes 47 bytes and a lone line end grows from 1 to 2, which this allows for; tabs
    // grow sevenfold and can be cut. A text of 60 tabs gets 376 bytes, needs 467 and stops at 375.
    const size_t capacity = strlen(text) * 2 + 256;
    LayoutWriter out{static_cast<char*>(LX_ALLOC(capacity, false)), capacity};
    out.Put("\r\n");
    for (int i = 0; i < kUnderscores; ++i)
        out.Put('_');
    out.Put("\r\n");
    for (const char* p = text; *p; ++p) {
        if (*p == '\t') {
            for (int i = 0; i < kTabWidth; ++i)
                out.Put(' ');
            continue;
        }
        if (!ErrorShow_IsLineEnd(*p)) {
            out.Put(*p);
            continue;
        }
        out.Put("\r\n");
        // The other character of a "\r\n" or "\n\r" pair belongs to the same line end.
        if (ErrorShow_IsLineEnd(p[1]) && p[1] != p[0])
            ++p;
    }
    out.buffer[out.length] = '\0';
    return out.buffer;
}

int ErrorDialog_Show(const char* layout, bool canContinue)
{
    if (Debug_BreakOnError() && host::Debugger_IsAttached())
        host::Debugger_Break();
    host::SleepMicroseconds(kDialogSettleMicroseconds);
    ProcessMessages();
    host::SleepMicroseconds(kDialogSettleMicroseconds);
    ProcessMessages();
    return host::ShowErrorDialog("Code Error", layout, canContinue);
}

// A connected IDE shows the error instead of the dialog: the game waits
// paused until the IDE lets it go on.
bool Error_ShowDialog(const char* text, bool canContinue)
{
    char* layout = ErrorDialog_Layout(text);
    bool abort = false;
    if (Debug_IsConnected()) {
        Debug_SetLastError(layout);
        Debug_WaitWhilePaused();
    } else {
        abort = ErrorDialog_Show(layout, canContinue) == host::kErrorDialogAbort;
    }
    MemoryManager_Free(layout);
    return abort;
}

void Error_Show(const char* text, bool fatal)
{
    if (g_ErrorAborting)
        return;
    fatal = fatal || Option_Is(OPTION_ALL_ERRORS_FATAL);
    // Headless runs and runs with g_ShowErrors off skip this call, the wait for the IDE included.
    // Abort turns an error that could have continued into a fatal one.
    if (!g_CommandLine.headless && g_ShowErrors && Error_ShowDialog(text, !fatal))
        fatal = true;
    IO_Clear();
    // The old record is released after the new one is in place, so g_pLastError is not left on a
    // released string.
    RefString* previous = g_pLastError;
    g_pLastError = new RefString(text);
    if (previous)
        RefString_Release(previous);
    if (!g_ErrorSuppressed)
        g_pOutputConsole->Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;
    if (!fatal)
        return;
    // Set before the quit is posted, so errors raised while the game winds down return at the top.
    g_ErrorAborting = true;
    g_PendingRoom = PENDING_ROOM_ABORT;
    Win32_PostQuit();
}
