#include "Window/MessageBox.h"

#include "Lumbrix/CommandLine.h"
#include "Platform/Console.h"
#include "Window/WindowCaption.h"
#include "host/dialogs/Dialogs.h"

namespace {

constexpr int kMessageBoxOk = 1;

}  // namespace

int Win32_MessageBox(const char* text)
{
    // "-headless" never opens a dialog: the text goes to the error console.
    if (g_CommandLine.headless)
        g_pErrorConsole->Output("%s\n", text);
    else
        host::ShowMessage(Window_GetCaption(), text);
    return kMessageBoxOk;
}
