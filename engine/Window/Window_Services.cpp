/*
 * Registers ProcessMessages twice, with the timing code and in g_RuntimeServices, whose error
 * dialog and message box entries are filled too.
 */
#include "Window/Window_Services.h"

#include "Files/Code/RuntimeServices.h"
#include "Platform/Support_Various.h"
#include "Window/ErrorShow.h"
#include "Window/MessageBox.h"
#include "Window/MessagePump.h"

void Window_InstallServices()
{
    Timing_SetMessagePump(ProcessMessages);
    RuntimeServices& s = g_RuntimeServices;
    s.showError = Error_Show;
    s.messageBox = Win32_MessageBox;
    s.processMessages = ProcessMessages;
}
