/*
 * Builds one line of text for a failed assertion, sends it to the log and standard error, and only
 * then shows it, so the text is already written if a message box waits for the user.
 */
#include "multiplayer/lib/Rollback_Assert.h"

#include <cstdio>

#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"
#include "Platform/RunnerExit.h"
#include "host/dialogs/Dialogs.h"
#include "host/system/SystemInfo.h"
#include "multiplayer/lib/Rollback_Log.h"

void Rollback_AssertFailed(const char* condition, const char* file, int32_t line)
{
    char text[1024];
    // A longer text is cut to 1023 characters.
    snprintf(text, sizeof(text), "Assertion: %s @ %s:%d (pid:%d)", condition, file, line, host::ProcessId());
    Rollback_Log("%s\n\n\n\n", text);
    fprintf(stderr, "%s\n", text);
    Rollback_ShowAssertion(text);
    Runner_Exit(1);
}

void Rollback_ShowAssertion(const char* text)
{
    if (g_CommandLine.headless)
        g_pErrorConsole->Output("%s\n", text);
    else
        host::ShowMessage("Rollback Assertion Failed", text);
}
