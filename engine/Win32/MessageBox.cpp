#include "Win32/MessageBox.h"

#include "Win32/Console.h"
#include "Win32/RunnerHooks.h"
#include "host/dialogs/Dialogs.h"

namespace {

constexpr int kMessageBoxOk = 1;

}  // namespace

int Win32_MessageBox(const char* text)
{
    // "-headless" never opens a dialog: the text goes to the error console.
    if (Runner_IsHeadless())
        g_pErrorConsole->Output("%s\n", text);
    else
        host::ShowMessage(Window_GetCaption(), text);
    return kMessageBoxOk;
}
