/*
 * Turns a registered pause into a state that lasts from one tick to the next: a tick takes the
 * request and the following one clears it.
 */
#include "Window/WindowPause.h"

#include "Files/Platform/Platform_Hooks.h"
#include "Platform/Console.h"

namespace {

bool g_PauseRequested = false;
bool g_Paused = false;

}  // namespace

void VexaFunctions_RegisterPause()
{
    g_PauseRequested = true;
}

void VexaFunctions_Tick()
{
    Platform_TickHook();
    // Tested first, so a request made during a paused frame keeps the pause for another frame.
    if (g_PauseRequested) {
        g_PauseRequested = false;
        g_Paused = true;
        g_pDebugConsole->Output("Pause event has been registered for this frame\n");
        return;
    }
    if (g_Paused) {
        g_Paused = false;
        g_pDebugConsole->Output("Pause event has been unregistered\n");
    }
}

bool VexaFunctions_IsPaused()
{
    return g_Paused;
}
