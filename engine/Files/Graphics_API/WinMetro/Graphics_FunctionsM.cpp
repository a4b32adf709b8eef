/*
 * Turns a failed HRESULT into text with the call, line and source file, and reports it by message
 * box or debug console.
 */
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"

#include <cstdio>
#include <cstring>

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Platform/Console.h"
#include "Window/MessageBox.h"

using namespace host::d3d11;

void GR_D3D_CheckHResult(HRESULT result, const char* call, const char* file, int line)
{
    if (SUCCEEDED(result) || g_D3D.deviceLost)
        return;
    // Ends up at the last separator, which stays in the name: "a/b.cpp" is reported as "/b.cpp".
    const char* name = file;
    for (const char* at = file; *at; ++at)
        if (*at == '\\' || *at == '/')
            name = at;
    char text[1024];
    int length = snprintf(text, sizeof(text), "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s",
                          uint32_t(result), call ? call : "", line, name);
    if (result == DXGI_ERROR_DEVICE_REMOVED) {
        // From here on the early return above silences the failures that follow a lost device.
        g_D3D.deviceLost = true;
        const HRESULT reason = g_D3D.device ? g_D3D.device->GetDeviceRemovedReason() : S_OK;
        if (length > 0 && size_t(length) < sizeof(text))
            snprintf(text + length, sizeof(text) - size_t(length), "\nDevice lost - reason: 0x%x\n", uint32_t(reason));
        // Other removal reasons still reach the message box.
        if (reason == DXGI_ERROR_DEVICE_REMOVED) {
            g_pDebugConsole->Output("%s", text);
            return;
        }
    }
    Win32_MessageBox(text);
}
