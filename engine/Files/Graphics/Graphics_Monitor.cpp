/*
 * Finds the display that holds the game window and reads its size and refresh rate, falling back
 * to general screen metrics or the stored device rate when it cannot be found. GR_D3D_TrackMonitor
 * also keeps frame pacing in step when the window moves to another display.
 */
#include "Files/Graphics/Graphics_Monitor.h"

#include <algorithm>

#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Window/Window.h"
#include "host/window/Window.h"

namespace {

constexpr int32_t kMaxMonitors = 16;
constexpr float kRateTolerance = 1.01f;

host::Window* MonitorWindow()
{
    // Prefers the device's window; the result can still be null, which the callers treat as
    // offscreen.
    return g_D3D.window ? g_D3D.window : Window_Handle();
}

// The display holding the window, by its index; false when it cannot be read.
bool Monitor_Find(host::DisplayInfo* found, int32_t* index)
{
    host::Window* window = MonitorWindow();
    host::DisplayInfo displays[kMaxMonitors];
    const int32_t count = host::GetDisplays(!window || window->IsOffscreen(), displays, kMaxMonitors);
    // Without a window the first display is used.
    const int32_t at = window ? window->DisplayIndex() : 0;
    if (at < 0 || at >= count)
        return false;
    *found = displays[at];
    *index = at;
    return true;
}

}  // namespace

void GR_D3D_GetMonitorSize(int32_t* width, int32_t* height)
{
    host::DisplayInfo monitor{};
    int32_t index = 0;
    if (!Monitor_Find(&monitor, &index)) {
        host::Window* window = MonitorWindow();
        const host::ScreenMetrics metrics = host::GetScreenMetrics(!window || window->IsOffscreen());
        monitor.width = metrics.width;
        monitor.height = metrics.height;
    }
    // The size is also kept in g_Display, whichever source it came from.
    g_Display.monitorWidth = monitor.width;
    g_Display.monitorHeight = monitor.height;
    *width = monitor.width;
    *height = monitor.height;
}

double GR_D3D_GetMonitorRefreshRate()
{
    host::DisplayInfo monitor{};
    int32_t index = 0;
    if (Monitor_Find(&monitor, &index) && monitor.refreshRate > 0)
        return monitor.refreshRate;
    return g_D3D.refreshRate;
}

void GR_D3D_TrackMonitor()
{
    host::DisplayInfo monitor{};
    int32_t index = 0;
    if (!Monitor_Find(&monitor, &index))
        return;
    GR_D3D_Pacing& pacing = g_D3DPacing;
    // Timing gathered on the old display does not apply to the new one; equal read and write
    // positions discard it.
    if (index != pacing.monitor) {
        pacing.monitor = index;
        pacing.revertedToSleep = false;
        pacing.writePos = pacing.readPos = 0;
        pacing.longWaits = 0;
    }
    const float frequency = float(monitor.refreshRate);
    const float rate = g_D3D.refreshRate;
    // Taking the larger of both ratios catches a change in either direction. 60 against 59.94 is
    // about 1.001 and is ignored, while 144 against 60 is 2.4 and is adopted.
    if (frequency > 0.0f && std::max(frequency / rate, rate / frequency) > kRateTolerance)
        g_D3D.refreshRate = frequency;
}
